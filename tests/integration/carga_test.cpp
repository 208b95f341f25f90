// The load tool's engine against the real window in one process: 32
// terminals sell with resets while "Termina" and "Inicia" are pressed once;
// the window's log must then hold exactly the sales the terminals saw close,
// each record whole, and an error entry per reset the host saw, up to the
// bound of three an address before one a minute. Orderly closes and bursts of
// ignored bytes come in between.

#include "tools/pdvcarga/carga.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "apoio.h"
#include "carga_apoio.h"
#include "tools/pdvcarga/adivinhacao.h"

namespace {

namespace pdvcarga = ferramentas::pdvcarga;

using Registro = std::tuple<std::string, std::string, std::string>;  // description, price, quantity

/// The log cut into sale records and error entries; anything else is a fault.
struct LogLido {
    std::vector<Registro> registros;
    int erros = 0;
    std::string falha;  ///< where the log holds what is neither, when it does
};

bool consome(std::string_view& resto, std::string_view prefixo) {
    if (resto.substr(0, prefixo.size()) != prefixo) return false;
    resto.remove_prefix(prefixo.size());
    return true;
}

/// The text up to `fim` (not taken); false when `fim` does not follow.
bool linhaAte(std::string_view& resto, std::string_view fim, std::string& linha) {
    const std::size_t p = resto.find(fim);
    if (p == std::string_view::npos) return false;
    linha.assign(resto.substr(0, p));
    resto.remove_prefix(p);
    return linha.find_first_of("\r\n") == std::string::npos;
}

bool numeroInteiro(std::string_view& resto) {
    std::size_t n = resto.substr(0, 1) == "-" ? 1 : 0;
    const std::size_t inicio = n;
    while (n < resto.size() && resto[n] >= '0' && resto[n] <= '9') ++n;
    if (n == inicio) return false;
    resto.remove_prefix(n);
    return true;
}

LogLido leLog(std::string_view log) {
    LogLido r;
    std::string_view resto = log;
    while (!resto.empty()) {
        const std::size_t pos = log.size() - resto.size();
        if (consome(resto, "\r\nERRO\r\nConex\xE3o: ")) {
            // The description is being translated: one line, whatever it says.
            std::string descricao;
            if (!numeroInteiro(resto) || !consome(resto, "\r\nCodigo: ") || !numeroInteiro(resto) ||
                !consome(resto, "\r\nDercri\xE7\xE3o: ")) {
                r.falha = "broken error entry at byte " + std::to_string(pos);
                return r;
            }
            const std::size_t fim =
                std::min({resto.find("\r\n"), resto.find("VENDA FINALIZADA\r\n"), resto.size()});
            if (fim == 0) {
                r.falha = "error entry without description at byte " + std::to_string(pos);
                return r;
            }
            resto.remove_prefix(fim);
            ++r.erros;
            continue;
        }
        Registro g;
        if (consome(resto, "VENDA FINALIZADA\r\nPRODUTO:") &&
            linhaAte(resto, "\r\nVALOR :", std::get<0>(g)) && consome(resto, "\r\nVALOR :") &&
            linhaAte(resto, "\r\nQTD:", std::get<1>(g)) && consome(resto, "\r\nQTD:") &&
            linhaAte(resto, "\r\n-------------------------------\r\n", std::get<2>(g)) &&
            consome(resto, "\r\n-------------------------------\r\n")) {
            r.registros.push_back(std::move(g));
            continue;
        }
        r.falha = "neither a record nor an error entry at byte " + std::to_string(pos) + ": \"" +
                  std::string(log.substr(pos, 60)) + "\"";
        return r;
    }
    return r;
}

TEST(Carga, TerminaisVendemComResetsETerminaIniciaNoMeio) {
    apoio::Host h;
    h.controle<QCheckBox>("chkimprimir")->setChecked(true);  // "Serial 1" is chosen at start
    ASSERT_TRUE(h.inicia());

    // Every error the socket set reports reaches the core through this; the
    // terminals' ones are counted per address, which bounds their entries.
    int errosVistos = 0;
    std::map<std::string, int> errosPorEndereco;
    auto erroOriginal = h.janela.sockets().aoErro;
    h.janela.sockets().aoErro = [&](std::int16_t i, std::int32_t numero, const std::string& d) {
        ++errosVistos;
        ++errosPorEndereco[i == 0 ? std::string("listener") : h.janela.sockets().remoteHostIP(i)];
        erroOriginal(i, numero, d);
    };
    int tiques = 0;
    auto* timer1 = h.janela.findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer1, nullptr);
    QObject::connect(timer1, &QTimer::timeout, [&tiques] { ++tiques; });

    pdvcarga::ConfigCarga c;
    c.porta = std::to_string(h.porta);
    c.terminais = 32;
    c.vendas = 24;
    c.impressao = ferramentas::Porta::Serial1;
    c.chanceReset = 0.01;
    c.chanceFecha = 0.005;  // orderly closes leave no trace in the log
    c.chanceLixo = 0.02;
    c.reconexaoMs = 20;
    c.atrasoBalancaMs = 2;
    c.prazoTravaMs = 20000;
    c.prazoTotalMs = 90000;
    c.semente = 8;
    c.guardaVendas = true;
    std::string erro;
    ASSERT_TRUE(pdvcarga::carregaProdutos(QCoreApplication::applicationDirPath().toStdString(),
                                          c.codigos, c.produtos, erro))
        << erro;
    pdvcarga::Carga carga(c);
    ASSERT_TRUE(carga.inicia(erro)) << erro;

    // The engine runs on the window's thread, one round per pass of the event
    // loop; "Termina" is pressed once every terminal is in and a third of the
    // sales are closed, "Inicia" 300 ms later.
    int fase = 0;
    std::vector<bool> emSessaoAoParar;
    std::vector<std::uint32_t> falhasAoParar;
    QElapsedTimer parado;
    const std::uint64_t terco = static_cast<std::uint64_t>(c.terminais * c.vendas / 3);
    QTimer motor;
    QObject::connect(&motor, &QTimer::timeout, [&] {
        carga.passo(0);
        if (fase == 0 && carga.resumo().vendas >= terco) {
            for (int k = 1; k <= c.terminais; ++k) emSessaoAoParar.push_back(carga.emSessao(k));
            falhasAoParar = carga.resumo().falhasPorTerminal;
            h.btIniciar()->click();
            ASSERT_EQ(h.btIniciar()->text(), QStringLiteral("Inicia"));
            parado.start();
            fase = 1;
        } else if (fase == 1 && parado.elapsed() >= 300) {
            h.btIniciar()->click();
            ASSERT_EQ(h.btIniciar()->text(), QStringLiteral("Termina"));
            fase = 2;
        }
    });
    motor.start(0);
    ASSERT_TRUE(apoio::espera([&] { return carga.terminou(); }, 100000));
    motor.stop();
    // The last orderly closes reach the host; they leave no trace.
    apoio::espera([] { return false; }, 200);

    const pdvcarga::ResumoCarga& r = carga.resumo();
    EXPECT_TRUE(carga.exato()) << carga.textoResumo();
    EXPECT_EQ(fase, 2);
    EXPECT_EQ(r.vendas, static_cast<std::uint64_t>(c.terminais * c.vendas));
    EXPECT_GT(r.resets, 0u);
    EXPECT_GT(r.fechamentos, 0u);
    EXPECT_GT(r.lixos, 0u);
    // Every terminal in session when "Termina" was pressed saw its
    // connection close, unless a fault of its own ended it first; the others
    // were between a fault and their reconnection. Every terminal came back
    // and closed all its sales.
    ASSERT_EQ(emSessaoAoParar.size(), r.fechadasPorTerminal.size());
    for (std::size_t k = 0; k < emSessaoAoParar.size(); ++k) {
        SCOPED_TRACE("terminal " + std::to_string(k + 1));
        EXPECT_LE(r.fechadasPorTerminal[k], 1u);
        if (emSessaoAoParar[k]) {
            EXPECT_TRUE(r.fechadasPorTerminal[k] == 1 || r.falhasPorTerminal[k] > falhasAoParar[k]);
        }
    }
    EXPECT_GT(r.fechadasPeloHost, 0u);

    const LogLido log = leLog(h.janela.textoLog());
    ASSERT_TRUE(log.falha.empty()) << log.falha;
    std::vector<Registro> vistos;
    vistos.reserve(r.vendasVistas.size());
    for (const auto& v : r.vendasVistas) vistos.emplace_back(v.descricao, v.valor, v.quantidade);
    std::vector<Registro> registrados = log.registros;
    std::sort(vistos.begin(), vistos.end());
    std::sort(registrados.begin(), registrados.end());
    EXPECT_EQ(registrados, vistos);
    // An address's first three errors are logged, then one a minute of ticks.
    int livres = 0;
    for (const auto& [endereco, n] : errosPorEndereco) livres += std::min(n, 3);
    EXPECT_GE(log.erros, livres);
    EXPECT_LE(log.erros, errosVistos);
    if (tiques < 60) {
        EXPECT_EQ(log.erros, livres);
    }
    EXPECT_LE(static_cast<std::uint64_t>(errosVistos), r.resets);
    EXPECT_GT(errosVistos, 0);
}

}  // namespace

namespace {

/// Runs the engine with 2 terminals x 3 sales against a window printing on
/// Serial 1 with `ajusta` applied to the engine's settings; answers the engine.
/// A run that waits on the host's own timers takes a round every millisecond
/// (`rodadaMs`), so that the rounds the wait allows last for seconds.
std::unique_ptr<pdvcarga::Carga> rodaContra(
    apoio::Host& h, const std::function<void(pdvcarga::ConfigCarga&)>& ajusta, int rodadaMs = 0) {
    pdvcarga::ConfigCarga c;
    c.porta = std::to_string(h.porta);
    c.terminais = 2;
    c.vendas = 3;
    c.codigos = {"101", "205"};
    c.impressao = ferramentas::Porta::Serial1;
    c.atrasoBalancaMs = 2;
    c.prazoTravaMs = 3000;
    c.prazoTotalMs = 20000;
    carga_apoio::carregaProdutos(c);
    ajusta(c);
    return carga_apoio::rodaAteOFim(c, rodadaMs, 30000);
}

TEST(Carga, DiferencaNomeiaTerminalPassoEBytes) {
    const struct {
        const char* nome;
        std::function<void(pdvcarga::ConfigCarga&)> ajusta;
        std::string mensagem;  // part of the first message
    } casos[] = {
        {"as told", [](pdvcarga::ConfigCarga&) {}, ""},
        {"printing expected on the parallel port",
         [](pdvcarga::ConfigCarga& c) { c.impressao = ferramentas::Porta::Paralela; },
         "terminal 2 (127.0.0.3): mismatch at sale 1, quantity Enter: wrong byte: expected "
         "\"l\\e[5iVENDA FINALIZADA"},
        {"printing expected off", [](pdvcarga::ConfigCarga& c) { c.impressao.reset(); },
         "terminal 1 (127.0.0.2): mismatch at sale 2, key after VENDA FINALIZADA: wrong byte "
         "(the host prints: give --print the port chosen in its window, or leave --print out): "
         "expected \"H\\e[JPRODUTO: \" after \"\\e[\", got \"?24r\\e[5iVENDA FINALIZADA"},
        {"another thousands separator", [](pdvcarga::ConfigCarga& c) { c.separadorMilhar = "."; },
         "terminal 1 (127.0.0.2): mismatch at sale 1, scale answer for product 205: wrong byte: "
         "expected \".234\\n\\r\\e[4i\" after "},
        {"an operator the file does not hold",
         [](pdvcarga::ConfigCarga& c) { c.operador = "7777"; },
         "mismatch at operator code key 4: wrong byte: expected \"PRODUTO: \" after "
         "\"*\\e[H\\e[J\", got \"OPERADOR\\e[02;01HNAO ENCONTRADO\""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        apoio::Host h;
        h.controle<QCheckBox>("chkimprimir")->setChecked(true);
        ASSERT_TRUE(h.inicia());
        const auto carga = rodaContra(h, caso.ajusta);
        const pdvcarga::ResumoCarga& r = carga->resumo();
        if (caso.mensagem.empty()) {
            EXPECT_TRUE(carga->exato()) << carga->textoResumo();
            EXPECT_EQ(r.vendas, 6u);
            continue;
        }
        EXPECT_FALSE(carga->exato());
        EXPECT_GE(r.divergencias, 1u);
        ASSERT_FALSE(r.mensagens.empty());
        bool achou = false;
        for (const auto& m : r.mensagens)
            achou = achou || m.find(caso.mensagem) != std::string::npos;
        EXPECT_TRUE(achou) << carga->textoResumo();
    }
}

// Not told the print setting, the run learns it from the first sale closed
// (the lines printed after "VENDA FINALIZADA", or none) and every later sale
// is checked against it, whether the window prints or not.
TEST(Carga, ImpressaoNaoDitaAprendidaDaPrimeiraVenda) {
    for (const bool imprime : {true, false}) {
        SCOPED_TRACE(imprime ? "Imprimir ticked" : "Imprimir not ticked");
        apoio::Host h;
        h.controle<QCheckBox>("chkimprimir")->setChecked(imprime);
        ASSERT_TRUE(h.inicia());
        const auto carga = rodaContra(h, [](pdvcarga::ConfigCarga& c) {
            c.impressao.reset();
            c.aprendeImpressao = true;
        });
        EXPECT_TRUE(carga->exato()) << carga->textoResumo();
        EXPECT_EQ(carga->resumo().vendas, 6u);
        const std::string texto = carga->textoResumo();
        EXPECT_NE(texto.find(imprime ? ", printing on serial1\n" : ", printing off\n"),
                  std::string::npos)
            << texto;
        EXPECT_EQ(apoio::vezes(h.janela.textoLog(), "VENDA FINALIZADA\r\nPRODUTO:"), 6);
    }
}

// Where nothing listens, every kind of terminal says so at once instead of
// retrying until the stall time: a load run, a hostile run and guessing.
TEST(Carga, PortaSemNinguemRecusadaNaHora) {
    const apoio::PortaReservada livre;  // held, never listening
    ASSERT_NE(livre.porta(), 0);
    const std::string porta = std::to_string(livre.porta());
    const std::string recusada = "connection refused by 127.0.0.1:" + porta +
                                 ": nothing listens there (is the host running, with Inicia "
                                 "pressed, on that port?)";
    pdvcarga::ConfigCarga c;
    c.porta = porta;
    c.terminais = 3;
    c.codigos = {"101"};
    c.produtos = {{"101", pdvcarga::ProdutoCarga{"LEITE", "4,79", false}}};
    // A stall would take this long: the refusal must come well before.
    c.prazoTravaMs = 20000;
    const struct {
        const char* nome;
        std::function<void(pdvcarga::ConfigCarga&)> ajusta;
    } casos[] = {
        {"a load run", [](pdvcarga::ConfigCarga&) {}},
        {"places taken, no counter beside",
         [](pdvcarga::ConfigCarga& k) {
             k.terminais = 0;
             k.hostil.modo = pdvcarga::ModoHostil::Lugares;
             k.hostil.lugares = 2;
         }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        pdvcarga::ConfigCarga k = c;
        caso.ajusta(k);
        pdvcarga::Carga carga(k);
        std::string erro;
        ASSERT_TRUE(carga.inicia(erro)) << erro;
        QElapsedTimer t;
        t.start();
        while (carga.passo(50) && t.elapsed() < 5000) {
        }
        EXPECT_TRUE(carga.terminou()) << carga.textoResumo();
        EXPECT_LT(t.elapsed(), 5000);
        EXPECT_FALSE(carga.aprovado());
        EXPECT_NE(carga.textoResumo().find(recusada), std::string::npos) << carga.textoResumo();
    }
    pdvcarga::ConfigCarga g = c;
    g.adivinha = true;
    g.duracaoMs = 30000;
    g.primeiroEndereco = "127.0.1.1";
    pdvcarga::Adivinhacao a(g);
    std::string erro;
    ASSERT_TRUE(a.inicia(erro)) << erro;
    QElapsedTimer t;
    t.start();
    while (a.passo(50) && t.elapsed() < 5000) {
    }
    EXPECT_TRUE(a.terminou()) << a.textoResumo();
    EXPECT_FALSE(a.aprovado());
    EXPECT_NE(a.textoResumo().find(recusada), std::string::npos) << a.textoResumo();
    EXPECT_NE(a.textoResumo().find("result: NOT conclusive"), std::string::npos) << a.textoResumo();
}

}  // namespace

namespace {

TEST(Carga, BalancaMudaEPerguntadaDeNovoAteResponder) {
    apoio::Host h;
    h.controle<QCheckBox>("chkimprimir")->setChecked(true);
    ASSERT_TRUE(h.inicia());
    // Each terminal sells product 205, weighed, once; its scale stays silent
    // for the host's first request only, so the host must ask again.
    const auto carga = rodaContra(
        h,
        [](pdvcarga::ConfigCarga& c) {
            c.vendas = 2;
            c.chanceBalancaMuda = 1;
            c.balancaMudaMs = 100;
            c.prazoTravaMs = 8000;  // longer than the host's wait before it asks again
        },
        1);
    const pdvcarga::ResumoCarga& r = carga->resumo();
    EXPECT_TRUE(carga->exato()) << carga->textoResumo();
    EXPECT_EQ(r.vendas, 4u);
    EXPECT_EQ(r.balancasMudas, 2u);
    EXPECT_EQ(r.reperguntas, 2u);
    // Measured from the first request to the second.
    EXPECT_GT(r.menorReperguntaS, 2.0);
    EXPECT_LT(r.maiorReperguntaS, 7.0);
}

TEST(Carga, InundacaoComOHostCheioRecusadaSemUmByte) {
    apoio::Host h;
    h.controle<QCheckBox>("chkimprimir")->setChecked(true);
    ASSERT_TRUE(h.inicia());
    const auto carga = rodaContra(h, [](pdvcarga::ConfigCarga& c) {
        c.terminais = 32;
        c.vendas = 12;
        c.taxaInundacao = 300;
        c.enderecosInundacao = 4;
    });
    const pdvcarga::ResumoCarga& r = carga->resumo();
    EXPECT_TRUE(carga->exato()) << carga->textoResumo();
    EXPECT_EQ(r.vendas, 32u * 12u);
    EXPECT_GT(r.recusas, 0u);
    EXPECT_EQ(r.aceitasIndevidas, 0u);
    EXPECT_EQ(carga->temposRecusa().total(), r.recusas);
}

}  // namespace
