/*
 * Checks the exact bytes that the screen commands send to the current terminal, then the starting
 * values and the reset of the terminal table. The commands take their target, and for Gecoa also
 * their text, from the shared table, and their output is read back from the fake sockets. The
 * table tests fill each record with its own values, so that a reset that touches a wrong record or
 * field is noticed.
 */
#include "terminal/comandos_tela.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "terminal/terminais.h"
#include "tests/common/fakes.h"

namespace {

using namespace std::string_literals;

/// Terminal 3 is current; its neighbours are connected too, so a send that
/// goes to the wrong socket shows up.
class Tela : public ::testing::Test {
protected:
    void SetUp() override {
        for (int n : {1, 2, 3, 4}) sockets.sockets[n].conectado = true;
        tabela.terminalAtual = 3;
    }

    /// Every send recorded, for every socket, as "n:bytes".
    std::vector<std::string> todosEnviados() const {
        // The result is grouped by socket number, not by time of sending; only the sends of one
        // socket keep their order.
        std::vector<std::string> v;
        for (const auto& [n, envios] : sockets.enviados)
            for (const auto& e : envios) v.push_back(std::to_string(n) + ":" + e);
        return v;
    }

    TabelaTerminais tabela;
    FakeSockets sockets;
    // Works on the two members above, so they must be declared first: members are built in
    // declaration order. A test can change the table after this and the next command sees it.
    ComandosTela tela{tabela, sockets};
};

struct CasoComando {
    // The command also gets the table because Gecoa takes no argument and reads the key text from
    // there.
    const char* nome;
    std::function<void(ComandosTela&, TabelaTerminais&)> comando;
    std::string bytes;  // the one send expected on socket 3
};

TEST_F(Tela, CadaComandoEhUmEnvioExato) {
    // Row and column are padded to at least two digits, so (2, "1") gives 02;01 while "100" keeps
    // its three and "09" gains nothing. The s suffix on the Gescreve text keeps the bytes after
    // the NUL, which a plain literal would lose on conversion to a string.
    const CasoComando casos[] = {
        {"Glimpa", [](ComandosTela& t, TabelaTerminais&) { t.Glimpa(); }, "\x1b[H\x1b[J"},
        {"Gposcur 2 1", [](ComandosTela& t, TabelaTerminais&) { t.Gposcur(2, "1"); },
         "\x1b[02;01H"},
        {"Gposcur 10 100", [](ComandosTela& t, TabelaTerminais&) { t.Gposcur(10, "100"); },
         "\x1b[10;100H"},
        {"Gposcur 7 09", [](ComandosTela& t, TabelaTerminais&) { t.Gposcur(7, "09"); },
         "\x1b[07;09H"},
        {"GpedePeso", [](ComandosTela& t, TabelaTerminais&) { t.GpedePeso(); },
         "\x1b[?24h\x1b[5i\x05\x1b[4i"},
        {"Gescreve EL", [](ComandosTela& t, TabelaTerminais&) { t.Gescreve("\x1b[K"); }, "\x1b[K"},
        {"Gescreve bytes unchanged",
         [](ComandosTela& t, TabelaTerminais&) { t.Gescreve("A\0\xe9\r\n"s); }, "A\0\xe9\r\n"s},
        {"Gecoa",
         [](ComandosTela& t, TabelaTerminais& tab) {
             tab.tecla = "\x08 \x08";
             t.Gecoa();
         },
         "\x08 \x08"},
        {"print frame Serial 0",
         [](ComandosTela& t, TabelaTerminais&) {
             // The frame is a port selector, ESC[5i, the body and ESC[4i. The three ports differ
             // only in the selector's last letter: h, r or l.
             t.envia(quadroPassagem(PortaAuxiliar::Serial0, "1\n\r"));
         },
         "\x1b[?24h\x1b[5i1\n\r\x1b[4i"},
        {"print frame Serial 1",
         [](ComandosTela& t, TabelaTerminais&) {
             t.envia(quadroPassagem(PortaAuxiliar::Serial1, "1\n\r"));
         },
         "\x1b[?24r\x1b[5i1\n\r\x1b[4i"},
        {"print frame Paralela",
         [](ComandosTela& t, TabelaTerminais&) {
             t.envia(quadroPassagem(PortaAuxiliar::Paralela, "1\n\r"));
         },
         "\x1b[?24l\x1b[5i1\n\r\x1b[4i"},
    };
    for (const auto& c : casos) {
        // All rows share one fixture, so earlier sends must go first. Comparing with a one-element
        // list then fails if a command splits its bytes in two sends or writes to another socket
        // as well.
        sockets.enviados.clear();
        c.comando(tela, tabela);
        EXPECT_EQ(todosEnviados(), std::vector<std::string>{"3:" + c.bytes}) << c.nome;
    }
}

TEST_F(Tela, ComprimentosDosQuadros) {
    // 6 bytes of selector, 4 to open, 1 of body and 4 to close make 15; the three-byte body below
    // makes 17.
    EXPECT_EQ(quadroPassagem(PortaAuxiliar::Serial0, "\x05").size(), 15u);
    EXPECT_EQ(quadroPassagem(PortaAuxiliar::Serial1, "1\n\r").size(), 17u);
    // An empty body still makes a whole frame.
    EXPECT_EQ(quadroPassagem(PortaAuxiliar::Paralela, ""), "\x1b[?24l\x1b[5i\x1b[4i");
}

TEST_F(Tela, GecoaNaoMudaTecla) {
    tabela.tecla = "\x08 \x08";
    tela.Gecoa();
    EXPECT_EQ(tabela.tecla, "\x08 \x08");
    EXPECT_EQ(sockets.enviados[3], std::vector<std::string>{"\x08 \x08"});
}

TEST_F(Tela, TextoVazioNaoEnviaNada) {
    // Empty text must cause no send at all, not a send of zero bytes.
    tela.Gescreve("");
    tabela.tecla.clear();
    tela.Gecoa();
    tela.envia("");
    EXPECT_TRUE(todosEnviados().empty());
}

TEST_F(Tela, ComandosSeguemAOrdemDasChamadas) {
    tela.Glimpa();
    tela.Gescreve("OPERADOR: ");
    tela.Gposcur(2, "1");
    // The target is looked up at each call, so the same tela now writes to socket 1.
    tabela.terminalAtual = 1;
    tela.Gescreve("x");
    // "1:x" was sent last but is listed first because of the grouping by socket.
    EXPECT_EQ(todosEnviados(),
              (std::vector<std::string>{"1:x", "3:\x1b[H\x1b[J", "3:OPERADOR: ", "3:\x1b[02;01H"}));
}

TEST_F(Tela, SocketFechadoNaoRecebeNada) {
    sockets.sockets[3].conectado = false;
    tabela.tecla = "7";
    tela.Glimpa();
    tela.Gescreve("abc");
    tela.Gecoa();
    tela.GpedePeso();
    tela.Gposcur(2, "1");
    tela.envia(quadroPassagem(PortaAuxiliar::Serial1, "1\n\r"));
    EXPECT_TRUE(todosEnviados().empty());
    EXPECT_EQ(tabela.tecla, "7");
}

// The slot table.

auto campos(const Terminal& t) {
    // A tuple of references lets two records be compared in one EXPECT_EQ. It must not outlive the
    // Terminal it was made from.
    return std::tie(t.editando, t.campo, t.formatoCampo, t.posicao, t.estado, t.espera, t.operador,
                    t.descricao, t.produto, t.quantidade, t.valor);
}

// Most values depend on n: record 1 gets posicao 3, estado 4 and espera 5, so neighbouring records
// and numeric fields can't be mistaken for each other.
Terminal preenchido(int n) {
    const std::string s = std::to_string(n);
    Terminal t;
    t.editando = 1;
    t.campo = "campo" + s;
    t.formatoCampo = "9999";
    t.posicao = static_cast<std::int16_t>(n + 2);
    t.estado = static_cast<EstadoDialogo>(n + 3);
    t.espera = static_cast<std::int16_t>(n + 4);
    t.operador = "op" + s;
    t.descricao = "desc" + s;
    t.produto = "prod" + s;
    t.quantidade = "qtd" + s;
    t.valor = "val" + s;
    return t;
}

TEST(Tabela, ValoresIniciais) {
    const TabelaTerminais tabela;
    EXPECT_EQ(tabela.terminais.size(), 33u);
    for (const Terminal& t : tabela.terminais) {
        EXPECT_EQ(t.editando, 0);
        EXPECT_EQ(t.posicao, 0);
        EXPECT_EQ(t.estado, EstadoDialogo::PromptOperador);
        EXPECT_EQ(t.espera, 0);
        // The joined text is empty only if all seven strings are.
        EXPECT_EQ(t.campo + t.formatoCampo + t.operador + t.descricao + t.produto + t.quantidade +
                      t.valor,
                  "");
    }
    EXPECT_EQ(tabela.qtdConexoes, 0);
    EXPECT_EQ(tabela.terminalAtual, 0);
    EXPECT_EQ(tabela.tecla, "");
}

TEST(Tabela, ZeraTerminalSoOsCamposDaVendaDoRegistroN) {
    // The first, a middle and the last of the records 1 to 32; record 0 is filled and checked too,
    // but not reset.
    for (int n : {1, 17, 32}) {
        TabelaTerminais tabela;
        for (int i = 0; i <= 32; ++i) tabela.terminais[static_cast<std::size_t>(i)] = preenchido(i);
        tabela.ZeraTerminal(static_cast<std::int16_t>(n));

        for (int i = 0; i <= 32; ++i) {
            const Terminal& t = tabela.terminais[static_cast<std::size_t>(i)];
            // Starts from the filled record, so a field not overwritten below is required to have
            // survived the reset.
            Terminal esperado = preenchido(i);
            if (i == n) {
                esperado.posicao = 0;
                esperado.estado = EstadoDialogo::PromptOperador;
                esperado.editando = 0;
                esperado.operador = esperado.descricao = esperado.produto = "";
                esperado.quantidade = esperado.valor = "";
            }
            EXPECT_EQ(campos(t), campos(esperado)) << "ZeraTerminal(" << n << "), record " << i;
        }
        // campo, formatoCampo and espera of the reset record stay.
        const Terminal& t = tabela.terminais[static_cast<std::size_t>(n)];
        EXPECT_EQ(t.campo, "campo" + std::to_string(n));
        EXPECT_EQ(t.formatoCampo, "9999");
        EXPECT_EQ(t.espera, n + 4);
    }
}

}  // namespace
