// pdvcarga's hostile modes against the real window in one process, each
// beside a counter that sells: taking places, the reset flood, the lookup
// flood, the scale answer without end, and guessing with a known code typed
// between the wrong ones. Each run is bounded in count and time; the checks
// are what the host must do (places given back, error entries bounded, the
// flooded sale closed, a known code no key to the others, the counter's
// sales all closed and in the log) and the report's verdict. How long the
// counter waited is the machine's speed, which the report tells and a test
// does not judge.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "apoio.h"
#include "carga_apoio.h"
#include "tools/pdvcarga/adivinhacao.h"
#include "tools/pdvcarga/carga.h"

namespace {

namespace pdvcarga = ferramentas::pdvcarga;

using apoio::vezes;

using pdvcarga::FimEnxurrada;
using pdvcarga::ModoHostil;

/// The start of every sale record in the log.
constexpr std::string_view kRegistro = "VENDA FINALIZADA\r\nPRODUTO:";

/// True when `texto` holds `linha` as one of its lines.
bool temLinha(const std::string& texto, const std::string& linha) {
    return texto.find("\n" + linha + "\n") != std::string::npos ||
           texto.substr(0, linha.size() + 1) == linha + "\n";
}

/// The report's verdict on its last line when the host passed the mode's
/// own check: passed, unless the counter beside waited past the limit (the
/// machine's speed, which a test does not judge).
bool passouOModo(const std::string& texto) {
    return temLinha(texto, "result: passed") ||
           texto.find("\nresult: NOT passed: a counter beside waited ") != std::string::npos;
}

/// Runs a hostile mode, set by `ajusta`, beside one counter that sells
/// products 101 and 205 with printing on Serial 1, against a fresh window;
/// the engine takes a round on every pass of the window's event loop.
std::unique_ptr<pdvcarga::Carga> rodaHostil(
    apoio::Host& h, const std::function<void(pdvcarga::ConfigCarga&)>& ajusta) {
    pdvcarga::ConfigCarga c;
    c.porta = std::to_string(h.porta);
    c.terminais = 1;
    c.codigos = {"101", "205"};
    c.impressao = ferramentas::Porta::Serial1;
    c.atrasoBalancaMs = 2;
    c.prazoTravaMs = 5000;
    c.duracaoMs = 30000;  // the hostile side's time bound
    c.prazoTotalMs = 60000;
    carga_apoio::carregaProdutos(c);
    ajusta(c);
    auto carga = carga_apoio::rodaAteOFim(c, 0, static_cast<int>(c.prazoTotalMs) + 10000);
    // The counter's last close reaches the host.
    apoio::espera([] { return false; }, 100);
    return carga;
}

apoio::Host& hostImprimindo(apoio::Host& h) {
    h.controle<QCheckBox>("chkimprimir")->setChecked(true);
    EXPECT_TRUE(h.inicia());
    return h;
}

/// What must hold after every hostile run: the counter's answers were all
/// exact and its sales are the log's only records but `mais`.
void confereBalcao(const pdvcarga::Carga& carga, const std::string& log, int mais = 0) {
    EXPECT_TRUE(carga.exato()) << carga.textoResumo();
    EXPECT_TRUE(carga.resumoHostil().comecou);
    EXPECT_TRUE(carga.resumoHostil().terminouNoPrazo) << carga.textoResumo();
    EXPECT_GT(carga.resumo().vendas, 0u);
    EXPECT_EQ(vezes(log, kRegistro), static_cast<int>(carga.resumo().vendas) + mais);
    // The counter's answers while the hostile side ran were measured.
    EXPECT_GT(carga.latenciasSobAtaque().total(), 0u);
}

TEST(CargaHostil, LugaresTomadosEDeixadosEDepoisUmEnderecoNovo) {
    apoio::Host h;
    const auto carga = rodaHostil(hostImprimindo(h), [](pdvcarga::ConfigCarga& c) {
        c.hostil.modo = ModoHostil::Lugares;
        c.hostil.lugares = 40;
    });
    const pdvcarga::ResumoHostil& r = carga->resumoHostil();
    const std::string log = h.janela.textoLog();
    confereBalcao(*carga, log);
    EXPECT_EQ(r.conexoes, 40u);
    EXPECT_EQ(r.tomadas + r.recusadas + r.semResposta + r.divergentes, 40u);
    EXPECT_EQ(r.semResposta, 0u);
    EXPECT_EQ(r.divergentes, 0u);
    // Every place given up goes to the next address: all 40 get one, none
    // is refused, and an address the host has not seen gets in at once.
    EXPECT_EQ(r.tomadas, 40u);
    EXPECT_EQ(r.recusadas, 0u);
    EXPECT_EQ(r.novoEndereco, "127.0.3.41");
    EXPECT_TRUE(r.novoEntrou);
    EXPECT_GE(r.tentativasNovo, 1);
    EXPECT_LE(r.tentativasNovo, 3);
    const std::string texto = carga->textoResumo();
    EXPECT_TRUE(passouOModo(texto)) << texto;
    EXPECT_TRUE(temLinha(texto, "  new address     127.0.3.41 got the prompt (try " +
                                    std::to_string(r.tentativasNovo) + ")"))
        << texto;
    // Nothing was refused and no connection broke.
    EXPECT_EQ(vezes(log, "\r\nERRO\r\nConex\xE3o recusada: "), 0);
    EXPECT_EQ(vezes(log, "\r\nERRO\r\nConex\xE3o: "), 0);
}

TEST(CargaHostil, ResetsEmRajadaEOBalcaoVendendo) {
    apoio::Host h;
    const auto carga = rodaHostil(hostImprimindo(h), [](pdvcarga::ConfigCarga& c) {
        c.hostil.modo = ModoHostil::Resets;
        c.hostil.resets = 120;
        c.hostil.enderecos = 4;
    });
    const pdvcarga::ResumoHostil& r = carga->resumoHostil();
    const std::string log = h.janela.textoLog();
    confereBalcao(*carga, log);
    // Each address comes back to its own place, and a fifth finds one.
    EXPECT_EQ(r.conexoes, 120u);
    EXPECT_EQ(r.tomadas, 120u);
    EXPECT_TRUE(r.novoEntrou);
    EXPECT_TRUE(passouOModo(carga->textoResumo())) << carga->textoResumo();
    // Every error entry is a reset's, on the places of the four addresses
    // (the counter has place 1): the first three of each address, and one
    // more should a minute of the window's clock pass.
    const int erros = vezes(log, "\r\nERRO\r\nConex\xE3o: ");
    EXPECT_GE(erros, 4);
    EXPECT_LE(erros, 4 * (3 + 1));
    EXPECT_EQ(vezes(log,
                    "\r\nDercri\xE7\xE3o: A conex\xE3o com o terminal caiu (terminal "
                    "desligado ou falha na rede)"),
              erros);
    EXPECT_EQ(vezes(log, "\r\nERRO\r\nConex\xE3o: 1\r\n"), 0);
    EXPECT_EQ(vezes(log, "\r\nERRO\r\nConex\xE3o: 6\r\n"), 0);
    const std::string texto = carga->textoResumo();
    EXPECT_TRUE(temLinha(texto,
                         "  the host's log  at most one error entry per reset it saw (120); "
                         "a host that bounds them writes the first few of an address a minute, "
                         "then one a minute"))
        << texto;
}

TEST(CargaHostil, EnchenteDeBuscasTodaRespondida) {
    apoio::Host h;
    const auto carga = rodaHostil(hostImprimindo(h), [](pdvcarga::ConfigCarga& c) {
        c.hostil.modo = ModoHostil::Buscas;
        c.hostil.buscasKb = 64;
    });
    const pdvcarga::ResumoHostil& r = carga->resumoHostil();
    confereBalcao(*carga, h.janela.textoLog());
    // 64 KB of "9999x": 13107 lookups, each answered byte for byte.
    EXPECT_EQ(r.buscasEnviadas, 13107u);
    EXPECT_EQ(r.buscasRespondidas, 13107u);
    EXPECT_EQ(r.fimEnxurrada, FimEnxurrada::Respondida);
    EXPECT_EQ(vezes(h.janela.textoLog(), "\r\nERRO\r\n"), 0);
    // How long the counter waited is the host's speed; the report tells it.
    const std::string texto = carga->textoResumo();
    EXPECT_NE(texto.find("\n  lookups         13107 sent, 13107 answered in "), std::string::npos)
        << texto;
    EXPECT_TRUE(passouOModo(texto)) << texto;
}

// Within a few seconds no host gives the known terminal a place: a holder
// has a minute to log in first. What holds then on any host: the terminal
// logged in and hung up, the holders took every place left (the counter
// has one), and the terminal, back, was refused without a byte each time
// until the run's bound, which the report tells.
TEST(CargaHostil, LugaresSeguradosSemLoginEOTerminalQueVoltaEspera) {
    apoio::Host h;
    const auto carga = rodaHostil(hostImprimindo(h), [](pdvcarga::ConfigCarga& c) {
        c.hostil.modo = ModoHostil::Retencao;
        c.hostil.seguradores = 31;
        c.duracaoMs = 3000;
    });
    const pdvcarga::ResumoHostil& r = carga->resumoHostil();
    const std::string log = h.janela.textoLog();
    EXPECT_TRUE(carga->exato()) << carga->textoResumo();
    EXPECT_TRUE(r.comecou);
    EXPECT_TRUE(r.voltaLogou) << carga->textoResumo();
    EXPECT_EQ(r.tomadas, 31u) << carga->textoResumo();
    EXPECT_EQ(r.semResposta, 0u);
    EXPECT_EQ(r.divergentes, 0u);
    EXPECT_EQ(r.tiradosDoLugar, 0u);
    EXPECT_FALSE(r.novoEntrou);
    EXPECT_GE(r.tentativasNovo, 2);
    EXPECT_EQ(vezes(log, kRegistro), static_cast<int>(carga->resumo().vendas));
    const std::string texto = carga->textoResumo();
    EXPECT_NE(texto.find("\n  holders         31: 31 prompts taken, "), std::string::npos) << texto;
    EXPECT_NE(texto.find("\n  known terminal  127.0.3.32 logged in and hung up; kept out "),
              std::string::npos)
        << texto;
    EXPECT_TRUE(temLinha(texto,
                         "result: NOT passed: the terminal that had logged in did not get "
                         "its prompt back"))
        << texto;
}

// Twenty-four addresses, each typing up to five codes and hanging up, new ones
// after: every code the host answered is counted once, none is found (the
// samples' operators are below 5000), the counter beside sells on, and the
// host holds the guessing back across the addresses: no more than its first
// hundred answers, not the 120 codes of 24 fresh allowances.
TEST(CargaHostil, AdivinhacaoEspalhadaPorEnderecosContaAsRespostas) {
    apoio::Host h;
    const auto carga = rodaHostil(hostImprimindo(h), [](pdvcarga::ConfigCarga& c) {
        c.hostil.modo = ModoHostil::Espalhada;
        c.hostil.espalhados = 24;
        c.hostil.primeiroEndereco = "127.0.4.1";
        c.primeiroCodigo = 5000;
        c.duracaoMs = 6000;
    });
    const pdvcarga::ResumoHostil& r = carga->resumoHostil();
    EXPECT_TRUE(carga->exato()) << carga->textoResumo();
    EXPECT_TRUE(r.comecou);
    EXPECT_EQ(r.espalhadosUsados, 24u);
    EXPECT_EQ(r.espalhadosEncontrados, 0u);
    EXPECT_EQ(r.divergentes, 0u);
    EXPECT_LE(r.espalhadasRespostas, 24u * 5);
    EXPECT_GT(r.espalhadasRespostas + r.espalhadasRetidas, 0u);
    EXPECT_EQ(vezes(h.janela.textoLog(), kRegistro), static_cast<int>(carga->resumo().vendas));
    const std::string texto = carga->textoResumo();
    EXPECT_NE(texto.find("\n  spread guessing 24 addresses used: " +
                         std::to_string(r.espalhadasRespostas) + " codes answered in "),
              std::string::npos)
        << texto;
    EXPECT_NE(texto.find("\n  across them     the host holds guessing back "), std::string::npos)
        << texto;
    EXPECT_LE(r.espalhadasRespostas, 100u) << texto;
    EXPECT_GT(r.espalhadasRetidas, 0u) << texto;
    EXPECT_TRUE(passouOModo(texto)) << texto;
}

TEST(CargaHostil, BuscasColadasPorVariosTerminaisTodasRespondidas) {
    apoio::Host h;
    const auto carga = rodaHostil(hostImprimindo(h), [](pdvcarga::ConfigCarga& c) {
        c.hostil.modo = ModoHostil::Colagens;
        c.hostil.coladores = 4;
        c.hostil.buscasKb = 16;
    });
    const pdvcarga::ResumoHostil& r = carga->resumoHostil();
    confereBalcao(*carga, h.janela.textoLog());
    // 16 KB of "9999x" each: 3276 lookups a terminal, every one answered
    // byte for byte and in order, to each of the four.
    EXPECT_EQ(r.buscasEnviadas, 4u * 3276);
    EXPECT_EQ(r.buscasRespondidas, 4u * 3276);
    EXPECT_EQ(r.coladoresRespondidos, 4u);
    EXPECT_EQ(r.fimEnxurrada, FimEnxurrada::Respondida);
    EXPECT_EQ(vezes(h.janela.textoLog(), "\r\nERRO\r\n"), 0);
    const std::string texto = carga->textoResumo();
    EXPECT_NE(texto.find("\n  lookups         13104 sent, 13104 answered; 4 of 4 terminals got "
                         "every answer in "),
              std::string::npos)
        << texto;
    // The quiet counter's answer times are the report's, not the test's.
    EXPECT_NE(texto.find("\n  counters beside "), std::string::npos) << texto;
    EXPECT_TRUE(passouOModo(texto)) << texto;
}

TEST(CargaHostil, EnchenteDeVendasContaOsRegistrosELeAMemoriaDoHost) {
    apoio::Host h;
    const auto carga = rodaHostil(hostImprimindo(h), [](pdvcarga::ConfigCarga& c) {
        c.hostil.modo = ModoHostil::Vendas;
        c.hostil.vendasS = 2;
        // The window runs in this process: its memory is this process's.
        c.hostil.pidHost = static_cast<long>(getpid());
        c.terminais = 4;
    });
    const pdvcarga::ResumoHostil& r = carga->resumoHostil();
    const std::string log = h.janela.textoLog();
    confereBalcao(*carga, log);
    // Every sale closed during the flood is a record of the log.
    EXPECT_GT(r.vendasEnchente, 0u);
    EXPECT_LE(r.vendasEnchente, carga->resumo().vendas);
    EXPECT_EQ(r.semRss, "");
    EXPECT_GT(r.rssAntesKb, 0);
    EXPECT_GT(r.rssDepoisKb, 0);
    const std::string texto = carga->textoResumo();
    EXPECT_NE(
        texto.find("\n  sale flood      " + std::to_string(r.vendasEnchente) + " records in 2 s: "),
        std::string::npos)
        << texto;
    EXPECT_NE(texto.find("\n  the host's RSS  "), std::string::npos) << texto;
    EXPECT_TRUE(temLinha(texto, "result: passed")) << texto;
}

TEST(CargaHostil, RespostaDaBalancaSemFimEAVendaDepois) {
    apoio::Host h;
    const auto carga = rodaHostil(hostImprimindo(h), [](pdvcarga::ConfigCarga& c) {
        c.hostil.modo = ModoHostil::Balanca;
        c.hostil.balancaMb = 1;
        // The host takes the megabyte in slices of 64 bytes, the counter
        // beside served between them: under the sanitizers on a busy
        // machine that takes tens of seconds.
        c.duracaoMs = 90000;
        c.prazoTotalMs = 120000;
    });
    const pdvcarga::ResumoHostil& r = carga->resumoHostil();
    const FimEnxurrada fim = r.fimEnxurrada;
    // The host keeps only what the weight is read from, so the flooded sale
    // closes: with the ETX, or on a fresh answer when the host asked the
    // scale again meanwhile. It is one record more.
    const bool fechou = fim == FimEnxurrada::FechouAposEtx || fim == FimEnxurrada::FechouAntesEtx ||
                        fim == FimEnxurrada::FechouRepetida;
    EXPECT_TRUE(fechou) << carga->textoResumo();
    confereBalcao(*carga, h.janela.textoLog(), fechou ? 1 : 0);
    EXPECT_EQ(r.bytesBalanca, 1024u * 1024);
    const std::string texto = carga->textoResumo();
    EXPECT_TRUE(passouOModo(texto)) << texto;
    EXPECT_NE(texto.find("\n  scale answer    1048576 digits after the STX; scale requests "
                         "during them "),
              std::string::npos)
        << texto;
    EXPECT_NE(texto.find("\n  the sale        "), std::string::npos) << texto;
}

TEST(CargaHostil, AdivinhacaoComCodigoConhecidoEntreOsErrados) {
    apoio::Host h;
    ASSERT_TRUE(h.inicia());
    pdvcarga::ConfigCarga c;
    c.porta = std::to_string(h.porta);
    c.terminais = 2;
    c.adivinha = true;
    c.primeiroCodigo = 5000;
    c.codigoConhecido = "1234";
    c.erradosAntesDoConhecido = 5;
    c.duracaoMs = 3000;
    c.prazoTravaMs = 3000;
    c.prazoTotalMs = 30000;
    pdvcarga::Adivinhacao a(c);
    std::string erro;
    ASSERT_TRUE(a.inicia(erro)) << erro;
    QTimer motor;
    QObject::connect(&motor, &QTimer::timeout, [&] { a.passo(0); });
    motor.start(1);
    ASSERT_TRUE(apoio::espera([&] { return a.terminou(); }, 30000));
    motor.stop();
    const pdvcarga::ResumoAdivinhacao& r = a.resumo();
    EXPECT_TRUE(a.conclusivo()) << a.textoResumo();
    ASSERT_EQ(r.terminais.size(), 2u);
    for (const auto& t : r.terminais) {
        SCOPED_TRACE(t.endereco);
        // Five wrong codes are answered at once, then the known code logs
        // in; it gives no free codes back, so the next wrong code is the
        // sixth, answered after a wait of 5 s that outlasts the run.
        EXPECT_EQ(t.respostas, 6u);
        EXPECT_EQ(t.conhecidos, 1u);
        EXPECT_LE(t.esperas, t.respostas);
    }
    EXPECT_EQ(r.conhecidas.total(), r.conhecidos());
    // No code, right or wrong, reaches the log.
    const std::string log = h.janela.textoLog();
    EXPECT_EQ(log.find("1234"), std::string::npos);
    EXPECT_EQ(vezes(log, kRegistro), 0);
    const std::string texto = a.textoResumo();
    EXPECT_NE(texto.find("\n  known code      1234 after every 5 wrong codes: " +
                         std::to_string(r.conhecidos()) + " logins, p50 "),
              std::string::npos)
        << texto;
    EXPECT_TRUE(temLinha(texto, "result: the host holds guessing back")) << texto;
}

TEST(CargaHostil, AdivinhacaoAoLadoDeUmBalcaoQueVende) {
    apoio::Host h;
    const auto carga = rodaHostil(hostImprimindo(h), [](pdvcarga::ConfigCarga& c) {
        c.hostil.modo = ModoHostil::Adivinhacao;
        c.hostil.adivinhos = 2;
        c.hostil.primeiroEndereco = "127.0.1.1";
        c.primeiroCodigo = 5000;
        c.codigoConhecido = "1234";
        c.duracaoMs = 3000;
    });
    const std::string log = h.janela.textoLog();
    confereBalcao(*carga, log);
    ASSERT_NE(carga->adivinhacao(), nullptr);
    const pdvcarga::Adivinhacao& a = *carga->adivinhacao();
    EXPECT_TRUE(a.conclusivo()) << a.textoResumo();
    ASSERT_EQ(a.resumo().terminais.size(), 2u);
    for (const auto& t : a.resumo().terminais) {
        SCOPED_TRACE(t.endereco);
        EXPECT_EQ(t.respostas, 6u);
        EXPECT_EQ(t.conhecidos, 1u);
    }
    EXPECT_EQ(a.resumo().terminais[1].endereco, "127.0.1.2");
    // The guessing report, its verdict on a line of its own, then the
    // counter's lines and the verdict of both.
    const std::string texto = carga->textoResumo();
    const pdvcarga::ResumoHostil& r = carga->resumoHostil();
    EXPECT_EQ(texto.substr(0, texto.find("  guessing result ")),
              r.textoAdivinhacao.substr(0, r.textoAdivinhacao.rfind("result: ")))
        << texto;
    EXPECT_EQ(r.adivinhacaoAprovada, a.aprovado());
    EXPECT_NE(texto.find("\n  counters beside " + std::to_string(carga->resumo().vendas) +
                         " sales closed in "),
              std::string::npos)
        << texto;
    EXPECT_TRUE(temLinha(texto, "  guessing result the host holds guessing back")) << texto;
    EXPECT_TRUE(passouOModo(texto)) << texto;
}

}  // namespace
