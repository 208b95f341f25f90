// pdvcarga's guessing mode against the real window in one process: four
// addresses guess operator codes as fast as the host answers while a counter
// terminal mistypes twice and logs in; the host must hold the guessers back
// on the schedule of its waits, tell the log once per address, and let the
// counter in at once. A code that logs in is counted as found.

#include "tools/pdvcarga/adivinhacao.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apoio.h"

namespace {

namespace pdvcarga = ferramentas::pdvcarga;

using apoio::vezes;

/// The log entry of a connection whose address `endereco` has typed its
/// sixth wrong code in a row and now waits 5 s, without its "Conexão: n"
/// line (the slot depends on the order the connections came in).
std::string restoDaEntrada(const std::string& endereco) {
    return "\r\nCodigo: -2\r\nDercri\xE7\xE3o: 6 c\xF3"
           "digos de operador errados seguidos vieram do endere\xE7o " +
           endereco +
           ": o terminal agora espera 5 segundos entre uma tentativa e outra (algu\xE9m pode "
           "estar tentando adivinhar um c\xF3"
           "digo)";
}

/// A guessing run of `terminais` terminals from 127.0.0.2 on, from code
/// `primeiro`, for `duracaoMs`, driven by the window's event loop a round
/// every millisecond, so that the rounds a wait for the run's end allows last
/// for seconds; answers the engine, started.
std::unique_ptr<pdvcarga::Adivinhacao> comecaAdivinhacao(apoio::Host& h, int terminais,
                                                         int primeiro, long duracaoMs,
                                                         QTimer& motor) {
    pdvcarga::ConfigCarga c;
    c.porta = std::to_string(h.porta);
    c.terminais = terminais;
    c.adivinha = true;
    c.primeiroCodigo = primeiro;
    c.duracaoMs = duracaoMs;
    c.prazoTravaMs = 3000;
    c.prazoTotalMs = 30000;
    auto a = std::make_unique<pdvcarga::Adivinhacao>(c);
    std::string erro;
    EXPECT_TRUE(a->inicia(erro)) << erro;
    QObject::connect(&motor, &QTimer::timeout, [p = a.get()] { p->passo(0); });
    motor.start(1);
    return a;
}

TEST(Adivinhacao, HostSeguraOsQueAdivinhamEOBalcaoEntraNaHora) {
    apoio::Host h;
    ASSERT_TRUE(h.inicia());
    QTimer motor;
    // Codes from 5000 on: 28 of them reach no operator's code.
    const auto a = comecaAdivinhacao(h, 4, 5000, 8000, motor);
    const pdvcarga::ResumoAdivinhacao& r = a->resumo();

    // Five wrong codes are answered at once, and the sixth too; its Enter is
    // held.
    ASSERT_TRUE(apoio::espera(
        [&] {
            if (a->esperando() < 4) return false;
            for (const auto& t : r.terminais) {
                if (t.respostas < 6) return false;
            }
            return true;
        },
        3000))
        << a->textoResumo();

    // Meanwhile a counter mistypes twice and types its code: each answered
    // at once.
    apoio::Terminal balcao(apoio::loopback(40));
    ASSERT_TRUE(balcao.conecta(h.porta));
    ASSERT_TRUE(balcao.esperaFim("\x1b[H\x1b[JOPERADOR: ", 1000));
    QElapsedTimer relogio;
    relogio.start();
    const struct {
        const char* teclas;
        const char* fim;
    } passos[] = {
        {"4444", "****\x1b[H\x1b[JOPERADOR\x1b[02;01HNAO ENCONTRADO"},
        {"\r", "\x1b[H\x1b[JOPERADOR: "},
        {"4445", "****\x1b[H\x1b[JOPERADOR\x1b[02;01HNAO ENCONTRADO"},
        {"\r", "\x1b[H\x1b[JOPERADOR: "},
        {"1234", "****\x1b[H\x1b[JPRODUTO: "},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(testing::PrintToString(std::string(p.teclas)));
        balcao.recebido.clear();
        balcao.envia(p.teclas);
        ASSERT_TRUE(balcao.esperaFim(p.fim, 1000)) << testing::PrintToString(balcao.recebido);
        EXPECT_EQ(balcao.recebido, p.fim);
    }
    EXPECT_LT(relogio.elapsed(), 1000);  // five answers, no wait among them
    EXPECT_EQ(a->esperando(), 4);        // the guessers are still held

    ASSERT_TRUE(apoio::espera([&] { return a->terminou(); }, 20000));
    motor.stop();
    EXPECT_TRUE(a->conclusivo()) << a->textoResumo();
    EXPECT_TRUE(a->aprovado()) << a->textoResumo();

    // In 8 s each address gets 5 answers free, the sixth at once, and the
    // seventh when the sixth's wait of 5 ticks is over (4 to 5 s); the
    // seventh's wait of 10 ticks runs past the end.
    ASSERT_EQ(r.terminais.size(), 4u);
    for (const auto& t : r.terminais) {
        SCOPED_TRACE(t.endereco);
        EXPECT_EQ(t.respostas, 7u);
        EXPECT_EQ(t.encontrados, 0u);
        EXPECT_GT(t.maiorEsperaS, 3.9);
        EXPECT_LT(t.maiorEsperaS, 5.5);
        // Still waiting at the end, for what was left of the 8 s.
        EXPECT_GT(t.esperandoS, 2.0);
        EXPECT_LT(t.esperandoS, 4.5);
    }
    EXPECT_EQ(r.livres.total(), 20u);  // 5 Enters each, answered at once ...
    EXPECT_LT(r.livres.maximoS(), 1.0);
    EXPECT_EQ(r.retidas.total(), 4u);  // ... and one each held
    EXPECT_GT(r.retidas.quantilS(0), 3.9);
    EXPECT_EQ(r.redigitados, 0u);
    EXPECT_EQ(r.fechadasPeloHost, 0u);
    const std::string texto = a->textoResumo();
    EXPECT_NE(texto.find("  answers         28 in "), std::string::npos) << texto;
    EXPECT_NE(texto.find(", 7 to 7 per terminal\n"), std::string::npos) << texto;
    EXPECT_NE(texto.find("\nresult: the host holds guessing back\n"), std::string::npos) << texto;

    // The log holds one entry, of the first address that began to wait: the
    // others began within the same minute, and wrong codes from many
    // addresses are told once a minute. Nothing else: no code, right or
    // wrong.
    const std::string log = h.janela.textoLog();
    std::size_t tamanho = 0;
    int comEntrada = 0;
    for (int n = 2; n <= 5; ++n) {
        const std::string resto = restoDaEntrada(apoio::loopback(n));
        const int k = vezes(log, resto);
        EXPECT_LE(k, 1) << apoio::loopback(n);
        comEntrada += k;
        if (k == 1) tamanho += resto.size();
    }
    EXPECT_EQ(comEntrada, 1);
    EXPECT_EQ(vezes(log, "\r\nERRO\r\nConex\xE3o: "), 1);
    // The entry's "Conexão: n" line, n one digit.
    EXPECT_EQ(log.size(), tamanho + std::string("\r\nERRO\r\nConex\xE3o: 1").size());
    for (const char* codigo : {"1234", "4444", "4445", "5000", "5027"}) {
        EXPECT_EQ(log.find(codigo), std::string::npos) << codigo;
    }
}

TEST(Adivinhacao, CodigoQueEntraContadoComoAchadoESaiComEsc) {
    apoio::Host h;
    ASSERT_TRUE(h.inicia());
    QTimer motor;
    // Terminal 1 tries 1233, 1235, ...; terminal 2 tries 1234 first, an
    // operator's code, which forgets its address's count.
    const auto a = comecaAdivinhacao(h, 2, 1233, 1500, motor);
    ASSERT_TRUE(apoio::espera([&] { return a->terminou(); }, 20000));
    motor.stop();
    const pdvcarga::ResumoAdivinhacao& r = a->resumo();
    EXPECT_TRUE(a->conclusivo()) << a->textoResumo();
    EXPECT_FALSE(a->aprovado());
    ASSERT_EQ(r.terminais.size(), 2u);
    EXPECT_EQ(r.terminais[0].respostas, 6u);
    EXPECT_EQ(r.terminais[0].encontrados, 0u);
    // The right code, then six wrong ones from a count started again.
    EXPECT_EQ(r.terminais[1].respostas, 7u);
    EXPECT_EQ(r.terminais[1].encontrados, 1u);
    EXPECT_EQ(r.encontrados(), 1u);
    EXPECT_EQ(a->esperando(), 0);  // closed at the end
    EXPECT_GT(r.terminais[0].esperandoS, 1.0);
    EXPECT_GT(r.terminais[1].esperandoS, 1.0);
    const std::string texto = a->textoResumo();
    EXPECT_NE(texto.find("\nresult: the host holds guessing back, but 1 code was found\n"),
              std::string::npos)
        << texto;

    const std::string log = h.janela.textoLog();
    EXPECT_EQ(vezes(log, "\r\nERRO\r\nConex\xE3o: "), 2);
    EXPECT_EQ(vezes(log, restoDaEntrada("127.0.0.2")), 1);
    EXPECT_EQ(vezes(log, restoDaEntrada("127.0.0.3")), 1);
    EXPECT_EQ(log.find("1234"), std::string::npos);
}

}  // namespace
