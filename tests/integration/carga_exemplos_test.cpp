// Every pdvcarga command of docs/site-check.md run as printed against the
// real window in one process, with Imprimir ticked (as the README's Try it
// leaves it), and those that do not name a print port also with it off. The
// only change is the port: a free one for 1001. The examples that need a
// shop's network (--host) or a port the reader fills in are left out. Each
// run must end as the page says a good one ends; how long a counter beside
// waited is the machine's speed, which the report tells and a test does not
// judge.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apoio.h"
#include "tools/pdvcarga/adivinhacao.h"
#include "tools/pdvcarga/carga.h"
#include "tools/pdvcarga/pdvcarga_opcoes.h"
#include "tools/pdvcarga/produtos.h"

namespace {

namespace pdvcarga = ferramentas::pdvcarga;

constexpr std::string_view kPrograma = "build/run/tools/pdvcarga ";

/// The pdvcarga commands of the page's sh blocks, a command's lines joined
/// where they end in a backslash.
std::vector<std::string> exemplos() {
    std::ifstream f(std::string(PDV_DOCS_DIR) + "/site-check.md");
    EXPECT_TRUE(f.is_open());
    std::vector<std::string> r;
    std::string linha;
    bool bloco = false;
    std::string comando;
    while (std::getline(f, linha)) {
        if (linha.rfind("```", 0) == 0) {
            bloco = !bloco && linha == "```sh";
            continue;
        }
        if (!bloco) continue;
        if (!comando.empty()) {
            comando += " " + linha.substr(linha.find_first_not_of(' '));
        } else if (linha.rfind(kPrograma, 0) == 0) {
            comando = linha;
        } else {
            continue;
        }
        if (!comando.empty() && comando.back() == '\\') {
            comando.pop_back();
            continue;
        }
        r.push_back(comando);
        comando.clear();
    }
    return r;
}

/// The words of `comando` after the program, the port 1001 (given, or the
/// default) replaced by `porta`.
std::vector<std::string> argumentos(const std::string& comando, quint16 porta) {
    std::istringstream s(comando.substr(kPrograma.size()));
    std::vector<std::string> r = {"pdvcarga"};
    for (std::string w; s >> w;) r.push_back(w == "1001" ? std::to_string(porta) : w);
    if (std::find(r.begin(), r.end(), "--port") == r.end()) {
        r.insert(r.begin() + 1, {"--port", std::to_string(porta)});
    }
    return r;
}

/// Gives `motor` a round, then the window its events, until it has ended or
/// `prazoMs` have gone by.
template <typename Motor>
bool rodaAteOFim(Motor& motor, long prazoMs) {
    const QDeadlineTimer prazo(prazoMs);
    while (!motor.terminou() && !prazo.hasExpired()) {
        motor.passo(0);
        QCoreApplication::processEvents();
    }
    return motor.terminou();
}

/// Runs `comando` as pdvcarga's main would, against `h`, with a round on
/// every pass of the window's event loop; its report, and whether the run
/// ended as a good one does (a hostile run: the mode passed).
std::pair<std::string, bool> roda(apoio::Host& h, const std::string& comando) {
    std::vector<std::string> args = argumentos(comando, h.porta);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pdvcarga::OpcoesCarga o;
    o.dados = QCoreApplication::applicationDirPath().toStdString();
    optind = 0;
    EXPECT_EQ(pdvcarga::leOpcoesCarga(static_cast<int>(args.size()), argv.data(), o), std::nullopt);
    pdvcarga::ConfigCarga& c = o.carga;
    std::string erro;
    const bool soAdivinha = c.adivinha && c.hostil.modo == pdvcarga::ModoHostil::Nenhum;
    if (!soAdivinha) {
        EXPECT_TRUE(pdvcarga::carregaProdutos(o.dados, c.codigos, c.produtos, erro)) << erro;
    }
    const long prazo = std::max(c.duracaoMs, 60000L) + 30000;
    if (soAdivinha) {
        pdvcarga::Adivinhacao a(c);
        EXPECT_TRUE(a.inicia(erro)) << erro;
        EXPECT_TRUE(rodaAteOFim(a, prazo)) << a.textoResumo();
        return {a.textoResumo(), a.aprovado()};
    }
    auto carga = std::make_unique<pdvcarga::Carga>(c);
    EXPECT_TRUE(carga->inicia(erro)) << erro;
    EXPECT_TRUE(rodaAteOFim(*carga, prazo)) << carga->textoResumo();
    const std::string texto = carga->textoResumo();
    if (!carga->hostil()) return {texto, carga->aprovado()};
    const bool bom =
        carga->exato() &&
        (texto.find("\nresult: passed\n") != std::string::npos ||
         texto.find("\nresult: NOT passed: a counter beside waited ") != std::string::npos);
    return {texto, bom};
}

TEST(CargaExemplos, CadaExemploDaPaginaRodaComoImpressoComImpressaoLigadaOuNao) {
    const std::vector<std::string> todos = exemplos();
    // The page's load run, the guessing run and the four hostile modes at least.
    ASSERT_GE(todos.size(), 6u);
    int rodados = 0;
    for (const std::string& comando : todos) {
        // Another PC's network, or a port the reader gives; and the places
        // held, whose terminal gets back in after the host's minute (its
        // mode's test runs it for a few seconds).
        if (comando.find("--host ") != std::string::npos ||
            comando.find("PORT") != std::string::npos ||
            comando.find("--hold ") != std::string::npos) {
            continue;
        }
        // The host keeps a guessing address's wrong codes as long as the
        // process lives: a guessing example runs once.
        const bool duasVezes = comando.find("--print ") == std::string::npos &&
                               comando.find("--guess") == std::string::npos;
        for (const bool imprime : {true, false}) {
            if (!imprime && !duasVezes) continue;
            SCOPED_TRACE(comando + (imprime ? " (Imprimir ticked)" : " (Imprimir not ticked)"));
            apoio::Host h;
            h.controle<QCheckBox>("chkimprimir")->setChecked(imprime);
            ASSERT_TRUE(h.inicia());
            const auto [texto, bom] = roda(h, comando);
            EXPECT_TRUE(bom) << texto;
            ++rodados;
        }
    }
    EXPECT_GE(rodados, 6);
}

}  // namespace
