// The connection server through its entry points: the start button, the
// connection request, data arrival and socket errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/transcricao.h"

namespace {

using namespace std::string_literals;
using transcricao::confere;
using transcricao::Host;
using transcricao::Passo;

using Linhas = std::vector<std::string>;

TEST(Servidor, CaptionComparadoExatamenteComInicia) {
    const struct {
        std::string caption;
        bool inicia;
    } casos[] = {{"Inicia", true},  {"inicia", false},  {"Inicia ", false},
                 {"INICIA", false}, {"Termina", false}, {"", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE("caption '" + c.caption + "'");
        Host h;
        h.janela.caption = c.caption;
        h.nucleo.servidor.btIniciar_Click();
        if (c.inicia) {
            EXPECT_EQ(h.sockets.chamadas, (Linhas{"LocalPort 0 1001", "Listen 0"}));
            EXPECT_EQ(h.janela.caption, "Termina");
        } else {
            EXPECT_EQ(h.sockets.chamadas, Linhas{"Close 0"});
            EXPECT_EQ(h.janela.caption, "Inicia");
        }
    }
}

TEST(Servidor, PortaPeloValorDoTexto) {
    const struct {
        std::string texto;
        int porta;
    } casos[] = {{"1001", 1001}, {" 1001", 1001}, {"1001abc", 1001}, {"80.5", 80},
                 {"81.5", 82},   {"1.5", 2},      {"0.6", 1},        {"0.51", 1},
                 {"2.5", 2},     {"65535", 65535}};
    for (const auto& c : casos) {
        SCOPED_TRACE("port text '" + c.texto + "'");
        Host h;
        h.nucleo.servidor.btIniciar_Click();  // stop
        h.sockets.chamadas.clear();
        h.janela.porta = c.texto;
        h.nucleo.servidor.btIniciar_Click();
        EXPECT_EQ(h.sockets.chamadas,
                  (Linhas{"LocalPort 0 " + std::to_string(c.porta), "Listen 0"}));
        EXPECT_EQ(h.janela.caption, "Termina");
        EXPECT_EQ(h.tomaAnexos(), Linhas{h.entradaDoInicio()});  // the files checked
    }
}

TEST(Servidor, PortaZeroRecusadaFicaEmInicia) {
    // Each text's leading-number value rounds to 0 (halves to the even
    // neighbour): the system would pick a random port no terminal can know.
    const char* const textos[] = {"", "abc", "0", "0.4", "0.5", "-0.5", " 0 ", "&H0", "0e5"};
    const std::string entrada =
        "\r\nERRO\r\nConex\xE3o: 0\r\nCodigo: -1\r\nDercri\xE7\xE3o: O campo Porta n\xE3o "
        "tem uma porta v\xE1lida: digite um n\xFAmero de 1 a 65535 (o de costume \xE9 1001) e "
        "aperte Inicia de novo";
    for (const char* texto : textos) {
        SCOPED_TRACE(std::string("port text '") + texto + "'");
        Host h;
        h.nucleo.servidor.btIniciar_Click();  // stop
        h.sockets.chamadas.clear();
        h.janela.porta = texto;
        h.nucleo.servidor.btIniciar_Click();
        EXPECT_TRUE(h.sockets.chamadas.empty());
        EXPECT_EQ(h.janela.caption, "Inicia");
        EXPECT_EQ(h.tomaAnexos(), Linhas{entrada});
    }
}

TEST(Servidor, ParaFechaDoMaiorIndiceParaBaixoEReiniciaDoSlot1) {
    Host h;
    EXPECT_EQ(h.janela.caption, "Termina");
    h.logado("127.0.0.2");
    h.conecta("127.0.0.3");
    h.conecta("127.0.0.4");
    h.nucleo.servidor.Server_Error(2, 1, "x");
    const Linhas log = h.janela.anexos;
    h.sockets.chamadas.clear();

    h.nucleo.servidor.btIniciar_Click();
    EXPECT_EQ(h.janela.caption, "Inicia");
    EXPECT_EQ(h.sockets.chamadas, (Linhas{"Close 3", "Destroi 3", "Close 2", "Destroi 2", "Close 1",
                                          "Destroi 1", "Close 0"}));
    EXPECT_TRUE(h.janela.conectados.empty());
    EXPECT_EQ(h.nucleo.tabela.qtdConexoes, 0);
    EXPECT_EQ(h.terminal(1).estado,
              EstadoDialogo::CodigoProduto);  // the slot table stays as it was
    EXPECT_EQ(h.terminal(1).operador, "CAIXA UM");
    EXPECT_EQ(h.janela.anexos, log);

    h.nucleo.servidor.btIniciar_Click();
    EXPECT_EQ(h.janela.caption, "Termina");
    h.sockets.chamadas.clear();
    EXPECT_EQ(h.conecta("127.0.0.4"), 1);  // had slot 3 before the stop
    EXPECT_EQ(h.sockets.chamadas,
              (Linhas{"Cria 1", "LocalPort 1 0", "Accept 1 " + std::to_string(h.ultimoPedido)}));
    EXPECT_EQ(h.janela.conectados, Linhas{"127.0.0.4 - 1"});
}

TEST(Servidor, SlotPorEnderecoEReusoDoSlot) {
    Host h;
    EXPECT_EQ(h.conecta("127.0.0.2"), 1);
    EXPECT_EQ(h.conecta("127.0.0.3"), 2);
    EXPECT_EQ(h.sockets.chamadas, (Linhas{"Cria 1", "LocalPort 1 0", "Accept 1 101", "Cria 2",
                                          "LocalPort 2 0", "Accept 2 102"}));
    EXPECT_EQ(h.sockets.tomaEnviados(2), (Linhas{"\x1b[H\x1b[J", "OPERADOR: "}));
    h.recebe(1, "1234");  // slot 1 logs in, then its terminal comes back
    h.sockets.tomaEnviados(1);
    h.sockets.chamadas.clear();

    EXPECT_EQ(h.conecta("127.0.0.2"), 1);
    EXPECT_EQ(h.sockets.chamadas, (Linhas{"Close 1", "LocalPort 1 0", "Accept 1 103"}));
    EXPECT_EQ(h.nucleo.tabela.qtdConexoes, 2);
    EXPECT_EQ(h.janela.conectados, (Linhas{"127.0.0.2 - 1", "127.0.0.3 - 2", "127.0.0.2 - 1"}));
    EXPECT_EQ(h.sockets.tomaEnviados(1), (Linhas{"\x1b[H\x1b[J", "OPERADOR: "}));
    EXPECT_TRUE(h.terminal(1).operador.empty());
    confere(h, 1, {{"1234", {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "}}});
}

struct CasoChegada {
    const char* nome;
    std::vector<std::string> antes;  // blocks received first
    Passo passo;
};

TEST(Servidor, ChegadaDeDados) {
    const std::vector<std::string> vendido = {"1234", "101\r", "3\r"};  // "VENDA FINALIZADA"
    const CasoChegada casos[] = {
        // The "2" completes the operator code; the idle tick shows the product prompt.
        {"12 gives three steps", {"00"}, {"12", {"*", "*", "\x1b[H\x1b[J", "PRODUTO: "}}},
        {"an empty read gives the idle tick alone", vendido, {"", {"\x1b[H\x1b[J", "PRODUTO: "}}},
        {"a NUL byte is a step of its own",
         vendido,
         {"\0"s
          "5",
          {"\x1b[H\x1b[J", "PRODUTO: ", "5"}}},
        {"a read longer than 32767 characters",
         {},
         {std::string(69996, 'A') + "1234", {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Host h;
        h.conecta("127.0.0.2");
        for (const auto& bloco : c.antes) h.recebe(1, bloco);
        h.sockets.tomaEnviados(1);
        confere(h, 1, {c.passo});
    }
}

TEST(Servidor, ErroNoLogEFechaOSocket) {
    const struct {
        std::int16_t conexao;
        std::int32_t numero;
        std::string descricao;
        std::string entrada;
    } casos[] = {
        {3, 10054, "Connection reset",
         "\r\nERRO\r\nConex\xE3o: 3\r\nCodigo: 10054\r\nDercri\xE7\xE3o: Connection reset"},
        {2, -5, "x", "\r\nERRO\r\nConex\xE3o: 2\r\nCodigo: -5\r\nDercri\xE7\xE3o: x"},
        {1, 10053, "", "\r\nERRO\r\nConex\xE3o: 1\r\nCodigo: 10053\r\nDercri\xE7\xE3o: "},
    };
    Host h;
    h.conecta("127.0.0.2");
    h.conecta("127.0.0.3");
    h.conecta("127.0.0.4");
    for (const auto& c : casos) {
        SCOPED_TRACE("connection " + std::to_string(c.conexao));
        h.sockets.chamadas.clear();
        h.nucleo.servidor.Server_Error(c.conexao, c.numero, c.descricao);
        EXPECT_EQ(h.tomaAnexos(), Linhas{c.entrada});
        EXPECT_EQ(h.sockets.chamadas, Linhas{"Close " + std::to_string(c.conexao)});
    }
    EXPECT_EQ(h.sockets.remoteHostIP(3), "127.0.0.4");
    EXPECT_EQ(h.nucleo.tabela.qtdConexoes, 3);
    EXPECT_EQ(h.janela.conectados.size(), 3u);
    EXPECT_EQ(h.janela.caption, "Termina");
    EXPECT_EQ(h.conecta("127.0.0.4"), 3);
}

TEST(Servidor, TrigesimoTerceiroTerminal) {
    Host h;
    for (int k = 1; k <= 32; ++k) ASSERT_EQ(h.conecta("127.0.0." + std::to_string(k + 1)), k);
    h.sockets.enviados.clear();
    h.sockets.chamadas.clear();

    h.conecta("127.0.0.34");
    EXPECT_EQ(h.sockets.chamadas, Linhas{"Recusa " + std::to_string(h.ultimoPedido)});
    EXPECT_EQ(h.tomaAnexos(),
              Linhas{"\r\nERRO\r\nConex\xE3o recusada: 127.0.0.34\r\nDescri\xE7\xE3o: Os 32 "
                     "lugares de terminal est\xE3o em uso: este terminal n\xE3o foi aceito"});
    EXPECT_EQ(h.nucleo.tabela.qtdConexoes, 32);
    EXPECT_EQ(h.janela.conectados.size(), 32u);
    EXPECT_EQ(h.sockets.sockets.count(33), 0u);
    confere(h, 32, {{"1234", {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "}}});

    // A terminal the table knows still takes its slot back.
    h.sockets.chamadas.clear();
    EXPECT_EQ(h.conecta("127.0.0.20"), 19);
    EXPECT_EQ(h.sockets.chamadas, (Linhas{"Close 19", "LocalPort 19 0",
                                          "Accept 19 " + std::to_string(h.ultimoPedido)}));
    EXPECT_EQ(h.janela.conectados.back(), "127.0.0.20 - 19");
    EXPECT_EQ(h.sockets.tomaEnviados(19), (Linhas{"\x1b[H\x1b[J", "OPERADOR: "}));
}

TEST(Servidor, ListenQueFalhaFicaEmIniciaEPodeTentarDeNovo) {
    Host h;
    h.nucleo.servidor.btIniciar_Click();  // stop
    h.sockets.resultadoListen = {false, 3, "No permission to listen on port 80"};
    h.janela.porta = "80";
    h.sockets.chamadas.clear();

    h.nucleo.servidor.btIniciar_Click();
    EXPECT_EQ(h.sockets.chamadas, (Linhas{"LocalPort 0 80", "Listen 0"}));
    EXPECT_EQ(h.janela.caption, "Inicia");
    EXPECT_EQ(h.tomaAnexos(), Linhas{"\r\nERRO\r\nConex\xE3o: 0\r\nCodigo: 3\r\nDercri\xE7\xE3o: "
                                     "No permission to listen on port 80"});

    h.sockets.resultadoListen = {};
    h.janela.porta = "1001";
    h.sockets.chamadas.clear();
    h.nucleo.servidor.btIniciar_Click();
    EXPECT_EQ(h.sockets.chamadas, (Linhas{"LocalPort 0 1001", "Listen 0"}));
    EXPECT_EQ(h.janela.caption, "Termina");
    EXPECT_EQ(h.tomaAnexos(), Linhas{h.entradaDoInicio()});  // the files checked
}

TEST(Servidor, AceiteQueFalhaContinuaEscutandoEUmaSoEntrada) {
    Host h;
    h.logado("127.0.0.2");
    h.sockets.tomaEnviados(1);
    h.sockets.chamadas.clear();
    h.nucleo.servidor.Timer1_Timer();  // nothing failed: nothing to take up
    EXPECT_TRUE(h.sockets.chamadas.empty());

    const std::string entrada =
        "\r\nERRO\r\nConex\xE3o: 0\r\nCodigo: 4\r\nDercri\xE7\xE3o: Um terminal n\xE3o p\xF4"
        "de ser aceito: sem descritores. O programa continua esperando terminais e tenta de novo a "
        "cada segundo";
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        SCOPED_TRACE("attempt " + std::to_string(tentativa));
        h.nucleo.servidor.Server_Error(0, 4, "sem descritores");
        EXPECT_EQ(h.tomaAnexos(), tentativa == 0 ? Linhas{entrada} : Linhas{});
        EXPECT_TRUE(h.sockets.chamadas.empty());  // socket 0 is not closed
        h.nucleo.servidor.Timer1_Timer();
        EXPECT_EQ(h.sockets.chamadas, Linhas{"RetomaAceite 0"});
        h.sockets.chamadas.clear();
    }
    EXPECT_EQ(h.janela.caption, "Termina");
    EXPECT_EQ(h.janela.conectados, Linhas{"127.0.0.2 - 1"});
    confere(h, 1, {{"101\r", {"1", "0", "1", "\x1b[02;01H", "QTD:"}}});

    // A terminal accepted: the cause is gone, the ticks stop retrying and a
    // new failure is a new entry.
    EXPECT_EQ(h.conecta("127.0.0.3"), 2);
    h.sockets.chamadas.clear();
    h.nucleo.servidor.Timer1_Timer();
    EXPECT_TRUE(h.sockets.chamadas.empty());
    h.nucleo.servidor.Server_Error(0, 4, "sem descritores");
    EXPECT_EQ(h.tomaAnexos(), Linhas{entrada});

    // Termina and Inicia start afresh as well.
    h.nucleo.servidor.btIniciar_Click();
    h.nucleo.servidor.btIniciar_Click();
    h.sockets.chamadas.clear();
    h.nucleo.servidor.Timer1_Timer();
    EXPECT_TRUE(h.sockets.chamadas.empty());
}

TEST(Servidor, EscutaPerdidaParaComoTermina) {
    Host h;
    h.conecta("127.0.0.2");
    h.conecta("127.0.0.3");
    h.nucleo.servidor.Server_Error(0, 4, "sem descritores");  // an accept failed first
    h.tomaAnexos();
    h.sockets.sockets[0].escutando = false;
    h.sockets.chamadas.clear();

    h.nucleo.servidor.Server_Error(0, 10, "protocolo");
    EXPECT_EQ(h.tomaAnexos(),
              Linhas{"\r\nERRO\r\nConex\xE3o: 0\r\nCodigo: 10\r\nDercri\xE7\xE3o: A porta "
                     "parou de receber terminais: protocolo. Aperte Inicia para abri-la de novo"});
    EXPECT_EQ(h.janela.caption, "Inicia");
    EXPECT_TRUE(h.janela.conectados.empty());
    EXPECT_EQ(h.sockets.chamadas,
              (Linhas{"Close 2", "Destroi 2", "Close 1", "Destroi 1", "Close 0"}));
    EXPECT_EQ(h.nucleo.tabela.qtdConexoes, 0);
    h.sockets.chamadas.clear();
    h.nucleo.servidor.Timer1_Timer();  // no retry on a listener that is gone
    EXPECT_TRUE(h.sockets.chamadas.empty());

    h.nucleo.servidor.btIniciar_Click();
    EXPECT_EQ(h.janela.caption, "Termina");
    EXPECT_EQ(h.conecta("127.0.0.3"), 1);
}

}  // namespace

TEST(Servidor, AcceptQueFalhaDevolveOSlotNovo) {
    const struct {
        const char* nome;
        std::string endereco;  // asks while 127.0.0.2 and 127.0.0.3 hold slots 1 and 2
        Linhas chamadas;
        int qtdConexoes;
    } casos[] = {
        {"a new address: its new slot is given back",
         "127.0.0.4",
         {"Cria 3", "LocalPort 3 0", "Accept 3 103", "Destroi 3"},
         2},
        {"a known address: its slot stays, closed",
         "127.0.0.3",
         {"Close 2", "LocalPort 2 0", "Accept 2 103"},
         2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Host h;
        h.conecta("127.0.0.2");
        h.conecta("127.0.0.3");
        h.tomaAnexos();
        h.sockets.chamadas.clear();
        h.sockets.resultadoAccept = {false, 7, "gone"};

        h.conecta(c.endereco);
        EXPECT_EQ(h.sockets.chamadas, c.chamadas);
        EXPECT_EQ(h.nucleo.tabela.qtdConexoes, c.qtdConexoes);
        EXPECT_EQ(h.janela.conectados, (Linhas{"127.0.0.2 - 1", "127.0.0.3 - 2"}));
        ASSERT_EQ(h.tomaAnexos().size(), 1u);  // the failure is logged

        // The next terminal from a new address takes slot 3, as if nothing had happened.
        h.sockets.resultadoAccept = {};
        h.sockets.chamadas.clear();
        EXPECT_EQ(h.conecta("127.0.0.5"), 3);
        EXPECT_EQ(h.sockets.chamadas, (Linhas{"Cria 3", "LocalPort 3 0", "Accept 3 104"}));
        EXPECT_EQ(h.sockets.tomaEnviados(3), (Linhas{"\x1b[H\x1b[J", "OPERADOR: "}));
    }
}

TEST(Servidor, AcceptQueFalhaNoUltimoSlotNaoRecusaOSeguinte) {
    Host h;
    for (int k = 1; k <= 31; ++k) ASSERT_EQ(h.conecta("127.0.0." + std::to_string(k + 1)), k);
    h.sockets.resultadoAccept = {false, 7, "gone"};
    h.conecta("127.0.0.40");
    EXPECT_EQ(h.nucleo.tabela.qtdConexoes, 31);

    // Slot 32 is still free for the next terminal: it is not turned away.
    h.sockets.resultadoAccept = {};
    h.sockets.chamadas.clear();
    EXPECT_EQ(h.conecta("127.0.0.41"), 32);
    EXPECT_EQ(h.sockets.chamadas,
              (Linhas{"Cria 32", "LocalPort 32 0", "Accept 32 " + std::to_string(h.ultimoPedido)}));
}

namespace {

using namespace std::string_literals;
using transcricao::confere;
using transcricao::Host;
using Linhas = std::vector<std::string>;

/// 127.0.0.(k + 1) holds slot k: the 32 addresses of a full table.
std::string enderecoDoSlot(int k) { return "127.0.0." + std::to_string(k + 1); }

/// A host whose 32 slots were handed out to 127.0.0.2 to 127.0.0.33, each
/// logged in; sends, calls and log appends so far are dropped.
struct HostLotado : Host {
    HostLotado() {
        for (int k = 1; k <= 32; ++k) {
            EXPECT_EQ(logado(enderecoDoSlot(k)), k);
        }
        sockets.enviados.clear();
        sockets.chamadas.clear();
        tomaAnexos();
    }
    /// A request from `endereco`; answers the slot it was given (0: refused)
    /// and keeps the socket calls it brought in `chamadas`.
    int pede(const std::string& endereco) {
        sockets.chamadas.clear();
        const std::size_t recusados = sockets.recusados.size();
        const int slot = conecta(endereco);
        chamadas = sockets.chamadas;
        return sockets.recusados.size() > recusados ? 0 : slot;
    }
    Linhas chamadas;
};

TEST(Servidor, EnderecoNovoTomaOLugarDoTerminalQueSaiuHaMaisTempo) {
    HostLotado h;
    // They leave in this order: some hang up (the core is not told), some fail.
    const int saidas[] = {5, 2, 9, 31, 1};
    for (const int n : saidas) {
        if (n == 9) {
            h.nucleo.servidor.Server_Error(9, 10054, "x");
        } else {
            h.sockets.termina(n);
        }
    }
    h.tomaAnexos();
    for (int k = 1; k <= 32; ++k) {
        if (k != 5 && k != 2 && k != 9 && k != 31 && k != 1) h.sockets.termina(k);
    }

    EXPECT_EQ(h.pede("127.0.0.34"), 5);
    EXPECT_EQ(h.chamadas, (Linhas{"LocalPort 5 0", "Accept 5 " + std::to_string(h.ultimoPedido)}));
    EXPECT_EQ(h.sockets.tomaEnviados(5), (Linhas{"\x1b[H\x1b[J", "OPERADOR: "}));
    EXPECT_EQ(h.janela.conectados.back(), "127.0.0.34 - 5");
    EXPECT_EQ(h.janela.conectados.size(), 33u);
    EXPECT_EQ(h.nucleo.tabela.qtdConexoes, 32);
    EXPECT_EQ(h.sockets.remoteHostIP(5), "127.0.0.34");
    // The slot is reset as on any accept: the operator logged in there is gone.
    EXPECT_TRUE(h.terminal(5).operador.empty());
    EXPECT_EQ(h.terminal(5).estado, EstadoDialogo::CodigoOperador);
    EXPECT_EQ(h.terminal(6).operador, "CAIXA UM");
    EXPECT_TRUE(h.tomaAnexos().empty());
    confere(h, 5, {{"1234", {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "}}});

    // The next ones, in the order they left.
    EXPECT_EQ(h.pede("127.0.0.35"), 2);
    EXPECT_EQ(h.pede("127.0.0.36"), 9);
    EXPECT_EQ(h.janela.conectados.back(), "127.0.0.36 - 9");
    // 127.0.0.6 held slot 5, which another has now: it is new, and takes the
    // next place.
    EXPECT_EQ(h.pede("127.0.0.6"), 31);
    EXPECT_EQ(h.chamadas,
              (Linhas{"LocalPort 31 0", "Accept 31 " + std::to_string(h.ultimoPedido)}));
    // One that comes back while its slot is still its own gets it, even if
    // other places were left longer ago.
    EXPECT_EQ(h.pede("127.0.0.21"), 20);
    EXPECT_EQ(h.chamadas, (Linhas{"Close 20", "LocalPort 20 0",
                                  "Accept 20 " + std::to_string(h.ultimoPedido)}));
    EXPECT_EQ(h.pede("127.0.0.34"), 5);  // open: closed first, as ever
    EXPECT_EQ(h.chamadas,
              (Linhas{"Close 5", "LocalPort 5 0", "Accept 5 " + std::to_string(h.ultimoPedido)}));
    EXPECT_EQ(h.pede("127.0.0.37"), 1);
    EXPECT_EQ(h.nucleo.tabela.qtdConexoes, 32);
    EXPECT_EQ(h.sockets.sockets.count(33), 0u);
}

TEST(Servidor, TrintaEDoisAbertosRecusamOEnderecoNovo) {
    HostLotado h;
    h.sockets.termina(7);
    EXPECT_EQ(h.pede("127.0.0.40"), 7);
    h.tomaAnexos();

    // All 32 open again: a new address is refused, as it always was.
    EXPECT_EQ(h.pede("127.0.0.41"), 0);
    EXPECT_EQ(h.chamadas, Linhas{"Recusa " + std::to_string(h.ultimoPedido)});
    EXPECT_EQ(h.tomaAnexos(),
              Linhas{"\r\nERRO\r\nConex\xE3o recusada: 127.0.0.41\r\nDescri\xE7\xE3o: Os 32 "
                     "lugares de terminal est\xE3o em uso: este terminal n\xE3o foi aceito"});
    EXPECT_EQ(h.janela.conectados.size(), 33u);
    EXPECT_EQ(h.sockets.remoteHostIP(7), "127.0.0.40");

    // The one that had slot 7 is new too now, and refused while all are open...
    EXPECT_EQ(h.pede("127.0.0.8"), 0);
    // ... until a place is left.
    h.nucleo.servidor.Server_Error(12, 10054, "x");
    EXPECT_EQ(h.pede("127.0.0.8"), 12);
}

/// The entry of a connection from `antigo` closed on slot n after `tempo`
/// without a login, to give its place to `novo`.
std::string lugarDado(int n, const std::string& antigo, const std::string& tempo,
                      const std::string& novo) {
    return "\r\nERRO\r\nConex\xE3o: " + std::to_string(n) +
           "\r\nCodigo: -3\r\nDercri\xE7\xE3o: A conex\xE3o do endere\xE7o " + antigo + " ficou " +
           tempo +
           " sem entrar com um c\xF3"
           "digo de operador e foi fechada: o lugar foi dado ao terminal do endere\xE7o " +
           novo + ", que j\xE1 entrou desde Inicia";
}

TEST(Servidor, TerminalQueJaEntrouTomaOLugarDeUmaConexaoSemLoginHaUmMinuto) {
    HostLotado h;
    // 127.0.0.6 (slot 5) reboots; meanwhile a new address takes its place
    // and never logs in.
    h.sockets.termina(5);
    EXPECT_EQ(h.pede("10.0.0.9"), 5);
    h.tomaAnexos();
    h.sockets.enviados.clear();
    // All 32 open: within the minute the newcomer has to log in, the terminal
    // that comes back is refused, as a new address always is.
    for (int k = 0; k < 59; ++k) h.tique();
    EXPECT_EQ(h.pede("127.0.0.6"), 0);
    EXPECT_EQ(h.chamadas, Linhas{"Recusa " + std::to_string(h.ultimoPedido)});
    h.tomaAnexos();
    // A minute: the connection that has not logged in is closed, the
    // terminal takes its place with the usual reset, prompt and list line.
    // The 31 that logged in, connected longer, are left be.
    h.tique();
    EXPECT_EQ(h.pede("127.0.0.6"), 5);
    EXPECT_EQ(h.chamadas,
              (Linhas{"Close 5", "LocalPort 5 0", "Accept 5 " + std::to_string(h.ultimoPedido)}));
    EXPECT_EQ(h.tomaAnexos(), Linhas{lugarDado(5, "10.0.0.9", "1 minuto", "127.0.0.6")});
    EXPECT_EQ(h.sockets.tomaEnviados(5), (Linhas{"\x1b[H\x1b[J", "OPERADOR: "}));
    EXPECT_EQ(h.janela.conectados.back(), "127.0.0.6 - 5");
    EXPECT_EQ(h.terminal(5).estado, EstadoDialogo::CodigoOperador);
    confere(h, 5, {{"1234", {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "}}});

    // Every connection has logged in now: nobody is closed for anyone.
    h.sockets.termina(9);
    EXPECT_EQ(h.pede("10.0.0.10"), 9);
    h.sockets.tomaEnviados(9);
    confere(h, 9, {{"1234", {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "}}});
    for (int k = 0; k < 120; ++k) h.tique();
    EXPECT_EQ(h.pede("127.0.0.10"), 0);
    // An address that has not logged in since Inicia is refused whatever
    // waits: the newcomers below never get a place of a connection.
    h.sockets.termina(12);
    EXPECT_EQ(h.pede("10.0.0.11"), 12);
    for (int k = 0; k < 120; ++k) h.tique();
    EXPECT_EQ(h.pede("10.0.0.12"), 0);
    EXPECT_EQ(h.sockets.remoteHostIP(12), "10.0.0.11");
}

TEST(Servidor, QualquerEnderecoQueEntrouDesdeIniciaTomaOLugarDeUmaConexaoSemLogin) {
    HostLotado h;
    // 10.0.0.9 takes slot 5 after 127.0.0.6, logs in and leaves: it is not
    // the first to log in on slot 5, but it has logged in since Inicia.
    h.sockets.termina(5);
    EXPECT_EQ(h.pede("10.0.0.9"), 5);
    h.tomaAnexos();
    h.sockets.tomaEnviados(5);
    confere(h, 5, {{"1234", {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "}}});
    h.sockets.termina(5);
    // A newcomer that never logs in holds the place a minute: 10.0.0.9 comes
    // back and takes it.
    EXPECT_EQ(h.pede("10.0.0.20"), 5);
    h.tomaAnexos();
    h.sockets.tomaEnviados(5);
    for (int k = 0; k < 60; ++k) h.tique();
    EXPECT_EQ(h.pede("10.0.0.9"), 5);
    EXPECT_EQ(h.tomaAnexos(), Linhas{lugarDado(5, "10.0.0.20", "1 minuto", "10.0.0.9")});
    EXPECT_EQ(h.sockets.tomaEnviados(5), (Linhas{"\x1b[H\x1b[J", "OPERADOR: "}));
    EXPECT_EQ(h.janela.conectados.back(), "10.0.0.9 - 5");
    // Termina and Inicia: it has not logged in since, and is refused.
    h.nucleo.servidor.btIniciar_Click();
    h.nucleo.servidor.btIniciar_Click();
    for (int k = 0; k < 32; ++k) h.pede("10.0.1." + std::to_string(k + 1));
    for (int k = 0; k < 61; ++k) h.tique();
    EXPECT_EQ(h.pede("10.0.0.9"), 0);
}

TEST(Servidor, LugarDadoAoMaisAntigoSemLoginENadaMudaComMenosDe32Abertos) {
    Host h;
    // 127.0.0.2 logs in on slot 1 and leaves; 32 connections that never log
    // in take every place, a tick apart: slots 2 to 32, then slot 1.
    EXPECT_EQ(h.logado("127.0.0.2"), 1);
    h.sockets.termina(1);
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(h.conecta("10.0.0." + std::to_string(k + 1)), k < 31 ? k + 2 : 1);
        h.tique();
    }
    // One of them leaves: fewer than 32 open, the terminal takes that place
    // and nobody is closed.
    h.sockets.termina(20);
    h.sockets.chamadas.clear();
    EXPECT_EQ(h.conecta("127.0.0.2"), 20);
    EXPECT_EQ(h.sockets.chamadas,
              (Linhas{"LocalPort 20 0", "Accept 20 " + std::to_string(h.ultimoPedido)}));
    h.tomaAnexos();
    // It hangs up, a newcomer takes the place, and it comes back with all 32
    // open again: at 59 ticks nobody is closed, at 60 the one accepted
    // longest ago, slot 2; slot 3 came a tick later.
    h.sockets.termina(20);
    EXPECT_EQ(h.conecta("10.0.0.50"), 20);
    for (int k = 32; k < 59; ++k) h.tique();
    const std::size_t recusas = h.sockets.recusados.size();
    h.conecta("127.0.0.2");
    EXPECT_EQ(h.sockets.recusados.size(), recusas + 1);
    h.tomaAnexos();
    h.tique();
    EXPECT_EQ(h.conecta("127.0.0.2"), 2);
    EXPECT_EQ(h.tomaAnexos(), Linhas{lugarDado(2, "10.0.0.1", "1 minuto", "127.0.0.2")});
    EXPECT_EQ(h.conecta("127.0.0.2"), 2);  // its own slot: closed and taken again, as ever
    EXPECT_TRUE(h.tomaAnexos().empty());
    // Termina and Inicia: no address has logged in since.
    h.nucleo.servidor.btIniciar_Click();
    h.nucleo.servidor.btIniciar_Click();
    for (int k = 0; k < 32; ++k) h.conecta("10.0.0." + std::to_string(k + 1));
    for (int k = 0; k < 61; ++k) h.tique();
    const std::size_t recusados = h.sockets.recusados.size();
    h.conecta("127.0.0.2");
    EXPECT_EQ(h.sockets.recusados.size(), recusados + 1);
}

TEST(Servidor, ItensAlemDoRitmoDoSlotEsperamSemPerderNemTrocarBytes) {
    Host h;
    const int n = h.logado("127.0.0.2");
    const int outro = h.logado("127.0.0.3");
    h.tomaAnexos();
    // One item in one block: product 1, quantity 3; the key after each
    // completed field brings the next prompt.
    const std::string venda = "0001x0003xx";
    const Linhas tela = {"0",
                         "0",
                         "0",
                         "1",
                         "\x1b[02;01H",
                         "QTD:",
                         "0",
                         "0",
                         "0",
                         "3",
                         "\x1b[H\x1b[J",
                         "VENDA FINALIZADA",
                         "\x1b[H\x1b[J",
                         "PRODUTO: "};
    const std::string registro =
        "VENDA FINALIZADA\r\nPRODUTO:FEIJAO CARIOCA 1KG\r\nVALOR :7,59"
        "\r\nQTD:0003\r\n-------------------------------\r\n";
    std::string bloco;
    for (int k = 0; k < 6010; ++k) bloco += venda;

    // 6,000 items at once, as fast as they come: the rest waits, the last
    // one taken stopped before its item closed.
    Linhas envios = h.recebe(n, bloco);
    EXPECT_EQ(h.tomaAnexos().size(), 6000u);
    EXPECT_EQ(h.terminal(n).estado, EstadoDialogo::FechaItem);
    EXPECT_EQ(h.nucleo.servidor.ritmo().saldo(n), 0);
    // No key is left behind for the scale's tick to take.
    EXPECT_EQ(h.nucleo.tabela.tecla, std::string(1, '\0'));
    // What comes meanwhile waits behind it, in the socket.
    h.sockets.sockets[n].pendente = venda;
    h.nucleo.servidor.Server_DataArrival(static_cast<std::int16_t>(n));
    EXPECT_TRUE(h.sockets.tomaEnviados(n).empty());
    EXPECT_EQ(h.sockets.sockets[n].pendente, venda);
    // Another slot sells as ever.
    confere(h, outro, {{venda, tela, {registro}}});

    // Then three items a tick, the rest of the block first, then what waited.
    const std::size_t esperados[] = {3, 3, 3, 2, 0};
    for (const std::size_t k : esperados) {
        h.tique();
        EXPECT_EQ(h.tomaAnexos(), Linhas(k, registro));
        for (std::string& e : h.sockets.tomaEnviados(n)) envios.push_back(std::move(e));
    }
    EXPECT_TRUE(h.sockets.sockets[n].pendente.empty());
    // Every byte answered once, in order.
    Linhas todas;
    for (int k = 0; k < 6011; ++k) todas.insert(todas.end(), tela.begin(), tela.end());
    EXPECT_TRUE(envios == todas) << envios.size() << " sends, not " << todas.size();
    EXPECT_EQ(h.terminal(n).estado, EstadoDialogo::CodigoProduto);
    // The last two ticks left it 1 and then 4; a minute and a half of quiet
    // gives back three a tick, and the slot keeps them: a new connection on
    // it does not fill it.
    EXPECT_EQ(h.nucleo.servidor.ritmo().saldo(n), 4);
    for (int k = 0; k < 90; ++k) h.tique();
    EXPECT_EQ(h.nucleo.servidor.ritmo().saldo(n), 4 + 270);
    EXPECT_EQ(h.conecta("127.0.0.2"), n);
    EXPECT_EQ(h.nucleo.servidor.ritmo().saldo(n), 4 + 270);
}

TEST(Servidor, UmaHoraDeItensSemParar) {
    // A terminal that closes items as fast as the host lets it for an hour:
    // 6,000 at once, then 3 a second, 16,800 records in all.
    Host h;
    const int n = h.logado("127.0.0.2");
    h.tomaAnexos();
    std::string bloco;
    for (int k = 0; k < 100; ++k) bloco += "0001x0003xx";
    std::size_t registros = 0;
    for (int segundo = 0; segundo < 3600; ++segundo) {
        // The terminal keeps its socket full.
        if (h.sockets.sockets[n].pendente.empty()) {
            h.sockets.sockets[n].pendente = bloco;
            h.nucleo.servidor.Server_DataArrival(static_cast<std::int16_t>(n));
        }
        while (segundo == 0 && h.terminal(n).estado != EstadoDialogo::FechaItem) {
            h.sockets.sockets[n].pendente = bloco;
            h.nucleo.servidor.Server_DataArrival(static_cast<std::int16_t>(n));
        }
        h.tique();
        registros += h.tomaAnexos().size();
        h.sockets.tomaEnviados(n);
    }
    EXPECT_EQ(registros, 6000u + 3u * 3600u);
}

TEST(Servidor, EmpateNoFimDasConexoesFicaComOMenorIndice) {
    const struct {
        const char* nome;
        std::map<int, std::uint64_t> fins;  // slot -> stamp of its end; the rest open
        int slot;
    } casos[] = {
        {"one closed", {{17, 40}}, 17},
        {"the smaller stamp", {{3, 90}, {30, 12}, {8, 55}}, 30},
        {"equal stamps: the lowest index", {{21, 7}, {4, 7}, {12, 7}}, 4},
        {"the stamp, not the index", {{1, 8}, {2, 7}}, 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        HostLotado h;
        for (const auto& [n, fim] : c.fins) {
            h.sockets.sockets[n].conectado = false;
            h.sockets.sockets[n].fechadoEm = fim;
        }
        EXPECT_EQ(h.pede("10.0.0.1"), c.slot);
        EXPECT_EQ(h.janela.conectados.back(), "10.0.0.1 - " + std::to_string(c.slot));
    }
}

TEST(Servidor, TerminaEIniciaDepoisDeLugaresRetomadosRecomecaDoSlot1) {
    HostLotado h;
    h.sockets.termina(4);
    EXPECT_EQ(h.pede("127.0.0.50"), 4);
    h.nucleo.servidor.btIniciar_Click();
    h.nucleo.servidor.btIniciar_Click();
    EXPECT_EQ(h.janela.caption, "Termina");
    EXPECT_EQ(h.nucleo.tabela.qtdConexoes, 0);

    EXPECT_EQ(h.pede("127.0.0.50"), 1);
    EXPECT_EQ(h.chamadas,
              (Linhas{"Cria 1", "LocalPort 1 0", "Accept 1 " + std::to_string(h.ultimoPedido)}));
    EXPECT_EQ(h.pede("127.0.0.5"), 2);
    EXPECT_EQ(h.janela.conectados, (Linhas{"127.0.0.50 - 1", "127.0.0.5 - 2"}));
}

TEST(Servidor, AcceptQueFalhaNoLugarRetomadoDeixaOSlot) {
    HostLotado h;
    h.sockets.termina(6);
    h.sockets.termina(3);
    h.sockets.resultadoAccept = {false, 7, "gone"};
    h.pede("127.0.0.60");
    EXPECT_EQ(h.chamadas, (Linhas{"LocalPort 6 0", "Accept 6 " + std::to_string(h.ultimoPedido)}));
    EXPECT_EQ(h.tomaAnexos(),
              Linhas{"\r\nERRO\r\nConex\xE3o: 6\r\nCodigo: 7\r\nDercri\xE7\xE3o: gone"});
    EXPECT_EQ(h.nucleo.tabela.qtdConexoes, 32);
    EXPECT_EQ(h.janela.conectados.size(), 32u);

    // Nobody took it: it is still the place left longest ago.
    h.sockets.resultadoAccept = {};
    EXPECT_EQ(h.pede("127.0.0.61"), 6);
    EXPECT_EQ(h.pede("127.0.0.62"), 3);
}

/// The error entry of connection n as the log has it.
std::string erro(int n, const std::string& descricao) {
    return "\r\nERRO\r\nConex\xE3o: " + std::to_string(n) +
           "\r\nCodigo: 1\r\nDercri\xE7\xE3o: " + descricao;
}

TEST(Servidor, ErrosDeUmEnderecoTresPorMinutoDepoisUmPorMinuto) {
    Host h;
    h.conecta("127.0.0.2");
    h.conecta("127.0.0.3");
    h.tomaAnexos();
    // 127.0.0.3 connects and resets, over and over; the socket is closed every time.
    auto reseta = [&](const std::string& endereco) {
        const int n = h.conecta(endereco);
        h.sockets.chamadas.clear();
        h.nucleo.servidor.Server_Error(static_cast<std::int16_t>(n), 1, "caiu");
        EXPECT_EQ(h.sockets.chamadas, Linhas{"Close " + std::to_string(n)});
        EXPECT_FALSE(h.sockets.conectado(n));
        return h.tomaAnexos();
    };
    auto tiques = [&](int n) {
        for (int k = 0; k < n; ++k) h.tique();
    };
    // One reset a tick: the first three are logged (ticks 0 to 2)...
    for (int tique = 0; tique <= 2; ++tique) {
        SCOPED_TRACE("tick " + std::to_string(tique));
        EXPECT_EQ(reseta("127.0.0.3"), Linhas{erro(2, "caiu")});
        tiques(1);
    }
    // ... then none until a minute of ticks after the last one logged.
    for (int tique = 3; tique <= 61; ++tique) {
        SCOPED_TRACE("tick " + std::to_string(tique));
        EXPECT_TRUE(reseta("127.0.0.3").empty());
        tiques(1);
    }
    EXPECT_EQ(reseta("127.0.0.3"), Linhas{erro(2, "caiu")});  // tick 62
    EXPECT_TRUE(reseta("127.0.0.3").empty());

    // Other addresses have their own: slot 1's, and the listener's rules.
    EXPECT_EQ(reseta("127.0.0.2"), Linhas{erro(1, "caiu")});
    h.nucleo.servidor.Server_Error(0, 4, "sem descritores");
    EXPECT_EQ(h.tomaAnexos().size(), 1u);

    tiques(59);
    EXPECT_TRUE(reseta("127.0.0.3").empty());
    tiques(1);
    EXPECT_EQ(reseta("127.0.0.3"), Linhas{erro(2, "caiu")});

    // A minute with nothing held back: it starts afresh, three again.
    tiques(60);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(reseta("127.0.0.3"), Linhas{erro(2, "caiu")});
    EXPECT_TRUE(reseta("127.0.0.3").empty());

    // The terminals are served all the while.
    h.conecta("127.0.0.2");
    h.sockets.tomaEnviados(1);
    confere(h, 1, {{"1234", {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "}}});
}

TEST(Servidor, EntradasDeMuitosEnderecosLimitadasNaSoma) {
    // 64 addresses each connect and reset three times within a minute: each
    // is within its own bound of three, but the sum holds 100 entries, then
    // gets one back every 6 ticks.
    Host h;
    std::size_t entradas = 0;
    const auto reseta = [&](const std::string& endereco) {
        const int n = h.conecta(endereco);
        h.nucleo.servidor.Server_Error(static_cast<std::int16_t>(n), 1, "caiu");
        EXPECT_FALSE(h.sockets.conectado(n));
        entradas += h.tomaAnexos().size();
    };
    const auto endereco = [](int k) {
        return "10.0." + std::to_string(k / 200) + "." + std::to_string(k % 200 + 1);
    };
    for (int volta = 0; volta < 3; ++volta) {
        for (int k = 0; k < 64; ++k) reseta(endereco(k));
    }
    EXPECT_EQ(entradas, 100u);
    // A minute gives ten back: the 64 addresses, each free again within
    // its own bound, get ten entries, of the same form.
    for (int k = 0; k < 60; ++k) h.tique();
    const std::size_t antes = h.janela.anexos.size();
    for (int k = 0; k < 64; ++k) reseta(endereco(k));
    EXPECT_EQ(entradas, 110u);
    for (std::size_t k = antes; k < h.janela.anexos.size(); ++k) {
        const std::string& a = h.janela.anexos[k];
        EXPECT_EQ(a.substr(0, 17), "\r\nERRO\r\nConex\xE3o: ");
        EXPECT_TRUE(a.ends_with("\r\nCodigo: 1\r\nDercri\xE7\xE3o: caiu")) << a;
    }
    // The terminals are served all the while.
    const int balcao = h.logado("127.0.0.2");
    confere(h, balcao, {{"\x1b", {"\x1b[H\x1b[J", "OPERADOR: "}}});
}

TEST(Servidor, ErrosContadosPeloEnderecoNaoPeloSlot) {
    HostLotado h;
    // 10.0.0.9 takes a place left and fails in it, five times.
    h.sockets.termina(1);
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE("round " + std::to_string(k));
        ASSERT_EQ(h.pede("10.0.0.9"), 1);
        h.nucleo.servidor.Server_Error(1, 1, "caiu");
        EXPECT_EQ(h.tomaAnexos(), k <= 3 ? Linhas{erro(1, "caiu")} : Linhas{});
    }
    // Another address in the same slot has a count of its own...
    h.sockets.termina(20);
    ASSERT_EQ(h.pede("10.0.0.10"), 1);
    h.nucleo.servidor.Server_Error(1, 1, "caiu");
    EXPECT_EQ(h.tomaAnexos(), Linhas{erro(1, "caiu")});
    // ... and 10.0.0.9's follows it to another place, accepts that fail too.
    ASSERT_EQ(h.pede("10.0.0.9"), 20);
    h.nucleo.servidor.Server_Error(20, 1, "caiu");
    EXPECT_TRUE(h.tomaAnexos().empty());
    h.sockets.resultadoAccept = {false, 1, "gone"};
    h.pede("10.0.0.9");
    EXPECT_EQ(h.chamadas, (Linhas{"Close 20", "LocalPort 20 0",
                                  "Accept 20 " + std::to_string(h.ultimoPedido)}));
    EXPECT_TRUE(h.tomaAnexos().empty());
    h.pede("10.0.0.11");
    EXPECT_EQ(h.chamadas, (Linhas{"LocalPort 1 0", "Accept 1 " + std::to_string(h.ultimoPedido)}));
    EXPECT_EQ(h.tomaAnexos(), Linhas{erro(1, "gone")});
}

}  // namespace
