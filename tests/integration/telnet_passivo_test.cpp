// The telnet side of a connection, first with literal bytes and no socket:
// what a terminal's reads become for the dialogue, what the host answers, and
// what a send becomes on the wire; then on real connections, through the
// socket set and through the window.

#include "net/qt/telnet_passivo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apoio.h"
#include "net/qt/conjunto_sockets_qt.h"
#include "tests/common/registro_venda.h"

namespace {

using namespace std::string_literals;

/// What a run of reads gave: the keys and the answers, each all together.
struct Saida {
    std::string teclas;
    std::string respostas;
};

Saida recebeTodas(TelnetPassivo& t, const std::vector<std::string>& leituras) {
    Saida s;
    for (const std::string& l : leituras) t.recebe(l, s.teclas, s.respostas);
    return s;
}

struct Caso {
    const char* nome;
    std::vector<std::string> leituras;  // one element per read
    std::string teclas;                 // what the dialogue gets
    std::string respostas;              // what the host answers
    bool telnet;                        // the connection speaks telnet afterwards
};

// Strings with an embedded NUL are std::string literals (the suffix s).
TEST(TelnetPassivo, CadaComandoEDadoComoOTerminalDigitou) {
    const std::vector<Caso> casos = {
        // Raw terminals: every byte passes, 255 and NUL included.
        {"bruto", {"12\r\n\x1b[A"}, "12\r\n\x1b[A", "", false},
        {"bruto com NUL e CR NUL",
         {"1\0"
          "2\r\0"s},
         "1\0"
         "2\r\0"s,
         "",
         false},
        {"bruto com 255 e byte comum",
         {"a\xff"
          "b\xff\xff\xf0"},
         "a\xff"
         "b\xff\xff\xf0",
         "",
         false},
        {"bruto com 255 no fim da leitura, depois comum",
         {"a\xff", "b"},
         "a\xff"
         "b",
         "",
         false},
        {"bruto com 255 no fim, depois 255", {"\xff", "\xff\xf1"}, "\xff\xff\xf1", "", false},
        {"bruto em leituras vazias", {"", "x", ""}, "x", "", false},

        // The opening of a telnet client, answered; what it typed after it.
        {"abertura do cliente",
         {"\xff\xfb\x1f\xff\xfb\x20\xff\xfb\x18\xff\xfb\x27\xff\xfd\x01\xff\xfb\x03\xff\xfd\x03"
          "12"},
         "12",
         "\xff\xfe\x1f\xff\xfe\x20\xff\xfe\x18\xff\xfe\x27\xff\xfb\x01\xff\xfd\x03\xff\xfb\x03",
         true},
        {"bytes antes do primeiro comando ficam como sao",
         {"1\r\n\xff\xf1"
          "2\r\n"},
         "1\r\n2\r",
         "",
         true},
        {"DO ECHO", {"\xff\xfd\x01"}, "", "\xff\xfb\x01", true},
        {"DO SGA", {"\xff\xfd\x03"}, "", "\xff\xfb\x03", true},
        {"WILL SGA", {"\xff\xfb\x03"}, "", "\xff\xfd\x03", true},
        {"WILL ECHO recusado", {"\xff\xfb\x01"}, "", "\xff\xfe\x01", true},
        {"DO de outra opcao recusado", {"\xff\xfd\x18"}, "", "\xff\xfc\x18", true},
        {"WONT e DONT do que ja esta desligado: sem resposta",
         {"\xff\xfc\x01\xff\xfe\x03"},
         "",
         "",
         true},
        {"DONT ECHO depois de ligado: reconhecido",
         {"\xff\xfd\x01", "\xff\xfe\x01", "\xff\xfd\x01"},
         "",
         "\xff\xfb\x01\xff\xfc\x01\xff\xfb\x01",
         true},
        {"WONT SGA depois de ligado: reconhecido",
         {"\xff\xfb\x03\xff\xfc\x03"},
         "",
         "\xff\xfd\x03\xff\xfe\x03",
         true},
        {"opcao oferecida duas vezes respondida uma",
         {"\xff\xfb\x1f", "\xff\xfb\x1f\xff\xfd\x01\xff\xfd\x01\xff\xfd\x18\xff\xfd\x18"},
         "",
         "\xff\xfe\x1f\xff\xfb\x01\xff\xfc\x18",
         true},
        {"comandos simples caem",
         {"a\xff\xf1"
          "b\xff\xf2\xff\xf3\xff\xf4\xff\xf5\xff\xf6\xff\xf7\xff\xf8\xff\xf9\xff\xf0"
          "c"},
         "abc",
         "",
         true},
        {"IAC e byte que nao e comando caem",
         {"\xff\xf1"
          "a\xff\x41"
          "b"},
         "ab",
         "",
         true},
        {"IAC IAC e o byte 255",
         {"\xff\xf1\xff\xff"
          "a\xff",
          "\xff"},
         "\xff"
         "a\xff",
         "",
         true},

        // Subnegotiations, whole and split.
        {"subnegociacao",
         {"\xff\xf1"
          "a\xff\xfa\x18\x00"
          "VT100\xff\xf0"
          "b"s},
         "ab",
         "",
         true},
        {"subnegociacao partida em duas leituras",
         {"a\xff\xfa\x1f\x00\x50"s, "\x00\x18\xff"s,
          "\xf0"
          "b"},
         "ab",
         "",
         true},
        {"IAC IAC dentro da subnegociacao",
         {"\xff\xfa\x18\xff\xff\xf0\xff\xf0"
          "b"},
         "b",
         "",
         true},
        {"subnegociacao sem SE termina no comando seguinte",
         {"\xff\xfa\x18xyz\xff\xfd\x01"
          "b"},
         "b",
         "\xff\xfb\x01",
         true},
        {"comando partido entre leituras",
         {"a\xff", "\xfd",
          "\x01"
          "b"},
         "ab",
         "\xff\xfb\x01",
         true},

        // Enter: CR LF and CR NUL are one CR, also across reads and commands.
        {"CR LF",
         {"\xff\xf1"
          "3\r\n"},
         "3\r",
         "",
         true},
        {"CR NUL",
         {"\xff\xf1"
          "3\r\0"s},
         "3\r",
         "",
         true},
        {"CR e LF em leituras separadas",
         {"\xff\xf1\r",
          "\n"
          "4"},
         "\r4",
         "",
         true},
        {"CR, comando, NUL",
         {"\xff\xf1\r\xff\xf1",
          "\0"
          "5"s},
         "\r5",
         "",
         true},
        {"LF e NUL soltos ficam",
         {"\xff\xf1\n\0"
          "a\r\r\n"s},
         "\n\0"
         "a\r\r"s,
         "",
         true},
        {"CR e outro byte ficam os dois",
         {"\xff\xf1\r"
          "a"},
         "\ra",
         "",
         true},
        {"CR IAC IAC: o 255 fica", {"\xff\xf1\r\xff\xff\n"}, "\r\xff\n", "", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TelnetPassivo t;
        const Saida s = recebeTodas(t, c.leituras);
        EXPECT_EQ(s.teclas, c.teclas);
        EXPECT_EQ(s.respostas, c.respostas);
        EXPECT_EQ(t.ativo(), c.telnet);
    }
}

TEST(TelnetPassivo, Byte255DobradoSoParaClienteTelnet) {
    TelnetPassivo t;
    std::string fio;
    t.envia(
        "a\xff"
        "b\xff\xff",
        fio);
    EXPECT_EQ(fio,
              "a\xff"
              "b\xff\xff");  // raw: unchanged

    std::string teclas;
    std::string respostas;
    t.recebe("\xff\xf1", teclas, respostas);
    ASSERT_TRUE(t.ativo());
    fio.clear();
    t.envia(
        "a\xff"
        "b\xff\xff",
        fio);
    EXPECT_EQ(fio,
              "a\xff\xff"
              "b\xff\xff\xff\xff");
    fio.clear();
    t.envia("\x1b[H\x1b[JOPERADOR: ", fio);
    EXPECT_EQ(fio, "\x1b[H\x1b[JOPERADOR: ");
    t.envia("", fio);
    EXPECT_EQ(fio, "\x1b[H\x1b[JOPERADOR: ");
}

// A hostile peer: a storm of offers and changes gets a bounded number of
// answers, and an endless subnegotiation gives nothing and keeps nothing.
TEST(TelnetPassivo, TempestadeDeOpcoesRespostasLimitadas) {
    TelnetPassivo t;
    std::string leitura;
    for (int volta = 0; volta < 100; ++volta) {
        for (int opcao = 0; opcao < 256; ++opcao) {
            for (const char verbo : {'\xfb', '\xfc', '\xfd', '\xfe'}) {
                leitura += '\xff';
                leitura += verbo;
                leitura += static_cast<char>(opcao);
            }
        }
    }
    std::string teclas;
    std::string respostas;
    t.recebe(leitura, teclas, respostas);
    EXPECT_EQ(teclas, "");
    EXPECT_LE(respostas.size(), TelnetPassivo::kMaxBytesRespostas);
    EXPECT_EQ(TelnetPassivo::kMaxBytesRespostas, 1584u);
    // The 254 options other than ECHO and SGA refused once each way, ECHO
    // refused once as the terminal's, and 16 changes of the agreed ones.
    EXPECT_EQ(respostas.size(), (254u * 2 + 1 + 16) * 3);

    // More of the same after the bound: nothing at all.
    std::string mais;
    t.recebe(leitura, teclas, mais);
    EXPECT_EQ(mais, "");

    TelnetPassivo sub;
    std::string corpo(std::size_t{64} * 1024, 'x');
    std::string nada;
    sub.recebe("\xff\xfa\x18", nada, nada);
    for (int volta = 0; volta < 64; ++volta) sub.recebe(corpo, nada, nada);
    EXPECT_EQ(nada, "");
    EXPECT_LE(sizeof(TelnetPassivo), 1100u);
    sub.recebe(
        "\xff\xf0"
        "1",
        nada, nada);
    EXPECT_EQ(nada, "1");
}

// The socket set on real connections: what the core reads and what reaches
// the terminal, for a raw terminal and for a telnet client, each a read at
// a time.
TEST(TelnetNaConexao, BrutoIntactoETelnetFiltradoNosDoisSentidos) {
    apoio::PortaReservada reserva;
    ConjuntoSocketsQt sockets;
    int proximo = 1;
    sockets.aoPedirConexao = [&](std::int16_t, std::int64_t pedido) {
        sockets.cria(proximo);
        sockets.accept(proximo, pedido);
        ++proximo;
    };
    std::string lido[3];
    sockets.aoChegarDados = [&](std::int16_t i) { lido[i] += sockets.leDados(i); };
    sockets.defineLocalPort(0, reserva.porta());
    ASSERT_TRUE(sockets.listen(0).ok);
    apoio::Terminal bruto(apoio::loopback(2)), telnet(apoio::loopback(3));
    ASSERT_TRUE(bruto.conecta(reserva.porta()));
    ASSERT_TRUE(apoio::espera([&] { return sockets.conectado(1); }));
    ASSERT_TRUE(telnet.conecta(reserva.porta()));
    ASSERT_TRUE(apoio::espera([&] { return sockets.conectado(2); }));

    // Each terminal's reads, one at a time, and what the core then has.
    struct Passo {
        apoio::Terminal* terminal;
        int n;
        std::string envia;
        std::string lido;  // all the core has read of it so far
    };
    const std::vector<Passo> passos = {
        {&bruto, 1, "1\r\0"s, "1\r\0"s},
        {&bruto, 1, "\xff\xff\xf1", "1\r\0\xff\xff\xf1"s},
        {&bruto, 1, "2\xff",
         "1\r\0\xff\xff\xf1"
         "2"s},  // the 255 waits for its next byte
        {&bruto, 1, "3",
         "1\r\0\xff\xff\xf1"
         "2\xff"
         "3"s},
        {&telnet, 2, "\xff\xfd\x01\xff\xfa\x18\x00VT"s, ""},
        {&telnet, 2,
         "100\xff\xf0"
         "4\r\0"s,
         "4\r"},
        {&telnet, 2,
         "\xff\xff"
         "5\r\n",
         "4\r\xff"
         "5\r"},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(testing::PrintToString(p.envia));
        p.terminal->envia(p.envia);
        ASSERT_TRUE(apoio::espera([&] { return lido[p.n] == p.lido; }))
            << testing::PrintToString(lido[p.n]);
    }
    // The telnet client's DO ECHO answered, and nothing else.
    ASSERT_TRUE(telnet.esperaFim("\xff\xfb\x01"));
    EXPECT_EQ(telnet.recebido, "\xff\xfb\x01");

    // What the host sends: unchanged to the raw terminal, 255 doubled to
    // the telnet client.
    sockets.envia(1,
                  "a\xff"
                  "b");
    sockets.envia(2,
                  "a\xff"
                  "b");
    ASSERT_TRUE(
        bruto.esperaFim("a\xff"
                        "b"));
    EXPECT_EQ(bruto.recebido,
              "a\xff"
              "b");
    ASSERT_TRUE(
        telnet.esperaFim("a\xff\xff"
                         "b"));
    EXPECT_EQ(telnet.recebido,
              "\xff\xfb\x01"
              "a\xff\xff"
              "b");
}

// The window, and a client that opens as PuTTY does (its opening as
// captured from plink): each request answered once, echo and go-ahead
// agreed; then a sale typed as a telnet client sends it, Enter as CR LF and
// as CR NUL, and the screen is that of any terminal.
TEST(TelnetNaConexao, AberturaDoClienteRespondidaEVendaComoQualquerTerminal) {
    apoio::Host h;
    ASSERT_TRUE(h.inicia());
    apoio::Terminal t(apoio::loopback(2));
    ASSERT_TRUE(t.conecta(h.porta));
    ASSERT_TRUE(t.esperaFim(apoio::kPromptOperador));
    t.envia("\xff\xfb\x1f\xff\xfb\x20\xff\xfb\x18\xff\xfb\x27\xff\xfd\x01\xff\xfb\x03\xff\xfd\x03");
    const std::string respostas =
        "\xff\xfe\x1f\xff\xfe\x20\xff\xfe\x18\xff\xfe\x27\xff\xfb\x01\xff\xfd\x03\xff\xfb\x03";
    ASSERT_TRUE(t.esperaFim(respostas));
    EXPECT_EQ(t.recebido, std::string(apoio::kPromptOperador) + respostas);

    // The client asks again for what is agreed, and offers a refused option
    // again: no answer to either. Then the sale.
    t.envia("\xff\xfd\x01\xff\xfb\x1f");
    for (const char* k : {"0", "0", "0"}) ASSERT_TRUE(t.tecla(k, "*"));
    ASSERT_TRUE(t.tecla("1", "\x1b[H\x1b[JPRODUTO: "));
    for (const char* k : {"1", "0", "1"}) ASSERT_TRUE(t.tecla(k, k));
    ASSERT_TRUE(t.tecla("\r\n", "\x1b[02;01HQTD:"));
    t.envia("3\r\0"s);
    ASSERT_TRUE(apoio::espera([&] {
        t.drena();
        return !h.janela.textoLog().empty() && t.recebido.ends_with("VENDA FINALIZADA");
    }));
    EXPECT_EQ(h.janela.textoLog(), apoio::registroLog("LEITE INTEGRAL 1L", "4,79", "3"));
    ASSERT_TRUE(t.tecla("\r\0"s, "\x1b[H\x1b[JPRODUTO: "));
    EXPECT_EQ(t.recebido, std::string(apoio::kPromptOperador) + respostas +
                              "****\x1b[H\x1b[JPRODUTO: 101\x1b[02;01HQTD:3"
                              "\x1b[H\x1b[JVENDA FINALIZADA\x1b[H\x1b[JPRODUTO: ");
}

}  // namespace
