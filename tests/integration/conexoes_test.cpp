#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <algorithm>
#include <memory>
#include <string_view>

#include "apoio.h"

namespace {

using apoio::kPromptOperador;
using apoio::loopback;
using apoio::Terminal;

class Conexoes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.inicia()); }

    /// Connects `t` and waits for the operator prompt.
    void conecta(Terminal& t) {
        ASSERT_TRUE(t.conecta(h.porta));
        ASSERT_TRUE(t.esperaFim(kPromptOperador));
    }

    apoio::Host h;
};

TEST_F(Conexoes, TerminalRecebeOPromptDoOperadorEEntraNaLista) {
    Terminal t(loopback(2));
    ASSERT_TRUE(t.conecta(h.porta));
    ASSERT_TRUE(t.esperaFim(kPromptOperador));
    EXPECT_EQ(t.recebido,
              "\x1b[H\x1b[J"
              "OPERADOR: ");
    EXPECT_EQ(h.conectados(), std::vector<std::string>{"127.0.0.2 - 1"});
    EXPECT_TRUE(h.janela.sockets().conectado(1));
}

TEST_F(Conexoes, DoisEnderecosDoisSlots) {
    Terminal a(loopback(2)), b(loopback(3));
    conecta(a);
    conecta(b);
    EXPECT_EQ(h.conectados(), (std::vector<std::string>{"127.0.0.2 - 1", "127.0.0.3 - 2"}));
}

TEST_F(Conexoes, ReconexaoDoMesmoEnderecoFechaAAntigaEVoltaAoSlot) {
    Terminal antigo(loopback(2)), outro(loopback(3)), novo(loopback(2));
    conecta(antigo);
    conecta(outro);
    conecta(novo);
    EXPECT_TRUE(antigo.esperaFechado());
    EXPECT_EQ(h.conectados(),
              (std::vector<std::string>{"127.0.0.2 - 1", "127.0.0.3 - 2", "127.0.0.2 - 1"}));
    // The new connection is the one that slot 1 serves now.
    EXPECT_TRUE(novo.tecla("1", "*"));
    EXPECT_EQ(novo.recebido, std::string(kPromptOperador) + "*");
}

TEST_F(Conexoes, TerminaEsvaziaAListaEFechaTudoEUmNovoInicioRecomecaDoSlot1) {
    Terminal a(loopback(2)), b(loopback(3));
    conecta(a);
    conecta(b);
    h.btIniciar()->click();
    EXPECT_EQ(h.btIniciar()->text(), QStringLiteral("Inicia"));
    EXPECT_TRUE(h.conectados().empty());
    EXPECT_TRUE(a.esperaFechado());
    EXPECT_TRUE(b.esperaFechado());
    EXPECT_FALSE(Terminal(loopback(4)).conecta(h.porta));  // nobody listens any more

    ASSERT_TRUE(h.inicia());
    Terminal c(loopback(3));
    conecta(c);
    EXPECT_EQ(h.conectados(), std::vector<std::string>{"127.0.0.3 - 1"});
}

TEST_F(Conexoes, ResetDoTerminalDeixaOErroNoLogEOSocketFechado) {
    Terminal a(loopback(2)), b(loopback(3));
    conecta(a);
    conecta(b);
    b.reseta();
    ASSERT_TRUE(apoio::espera([&] { return !h.janela.sockets().conectado(2); }));
    EXPECT_EQ(
        h.janela.textoLog(),
        "\r\nERRO\r\nConex\xE3o: 2\r\nCodigo: 1\r\nDercri\xE7\xE3o: A conex\xE3o com o terminal "
        "caiu (terminal desligado ou falha na rede)");
    EXPECT_TRUE(h.janela.sockets().conectado(1));
    EXPECT_EQ(h.janela.sockets().remoteHostIP(2), "127.0.0.3");  // remembered after the close
    // Sends on the closed socket and on one never opened go nowhere.
    h.janela.sockets().envia(2, "x");
    h.janela.sockets().envia(7, "x");
    a.envia("9");
    EXPECT_TRUE(a.esperaFim("*"));
    EXPECT_EQ(a.recebido,
              "\x1b[H\x1b[J"
              "OPERADOR: *");
}

TEST_F(Conexoes, FechamentoEmOrdemNaoDeixaNada) {
    Terminal t(loopback(2));
    conecta(t);
    t.encerraEnvio();
    EXPECT_TRUE(t.esperaFechado());  // the host closes its end too
    EXPECT_FALSE(h.janela.sockets().conectado(1));
    EXPECT_EQ(h.janela.textoLog(), "");
    EXPECT_EQ(h.conectados(), std::vector<std::string>{"127.0.0.2 - 1"});
}

TEST_F(Conexoes, TrintaEDoisTerminaisEOTrigesimoTerceiroRecusado) {
    std::vector<std::unique_ptr<Terminal>> terminais;
    for (int n = 2; n <= 33; ++n) {
        terminais.push_back(std::make_unique<Terminal>(loopback(n)));
        conecta(*terminais.back());
    }
    ASSERT_EQ(h.conectados().size(), 32u);
    EXPECT_EQ(h.conectados().back(), "127.0.0.33 - 32");

    Terminal excedente(loopback(34));
    ASSERT_TRUE(excedente.conecta(h.porta));
    EXPECT_TRUE(excedente.esperaFechado());
    EXPECT_EQ(excedente.recebido, "");
    EXPECT_EQ(h.conectados().size(), 32u);
    EXPECT_EQ(h.janela.textoLog(),
              "\r\nERRO\r\nConex\xE3o recusada: 127.0.0.34\r\nDescri\xE7\xE3o: Os 32 lugares de "
              "terminal est\xE3o em uso: este terminal n\xE3o foi aceito");

    for (auto& t : terminais) EXPECT_TRUE(t->tecla("7", "*"));
}

TEST_F(Conexoes, TerminalQueNaoLeNaoFazAFilaDeSaidaCrescer) {
    Terminal inundador(loopback(2)), outro(loopback(3));
    inundador.defineRecepcao(4096);
    conecta(inundador);

    // ESC abandons the empty operator field and the next ESC brings the prompt
    // back: 16 bytes out for every 2 in. The terminal never reads: the host
    // must stop taking its input instead of queueing its output without end.
    const std::string bloco(4096, '\x1b');
    constexpr std::size_t kLimite = std::size_t{48} << 20;
    std::size_t aceitos = 0;
    qint64 maiorFila = 0;
    QElapsedTimer semProgresso;
    semProgresso.start();
    apoio::espera(
        [&] {
            const std::size_t k = inundador.tentaEnviar(bloco);
            if (k > 0) semProgresso.restart();
            aceitos += k;
            maiorFila = std::max(maiorFila, h.janela.sockets().porEnviar(1));
            return aceitos >= kLimite || semProgresso.elapsed() > 500;
        },
        20000);
    EXPECT_LT(aceitos, kLimite) << "the terminal's input was never held back";
    EXPECT_LT(maiorFila, qint64{1} << 20);

    // The other terminals are served all the while.
    conecta(outro);
    EXPECT_TRUE(outro.tecla("1", "*"));

    // Once the terminal reads again its output flows and its input is taken up.
    EXPECT_TRUE(apoio::espera(
        [&] {
            inundador.drena();
            return h.janela.sockets().porEnviar(1) == 0 &&
                   std::string_view(inundador.recebido).ends_with(kPromptOperador);
        },
        20000));
    EXPECT_FALSE(inundador.fechado);
}

TEST(ConexoesSemInicio, SairFechaCadaConexao) {
    auto h = std::make_unique<apoio::Host>();
    h->janela.show();
    ASSERT_TRUE(h->inicia());
    Terminal t(loopback(2));
    ASSERT_TRUE(t.conecta(h->porta));
    ASSERT_TRUE(t.esperaFim(kPromptOperador));
    h->controle<QPushButton>("BtSair")->click();
    EXPECT_FALSE(h->janela.isVisible());
    EXPECT_TRUE(t.esperaFechado());
    EXPECT_FALSE(Terminal(loopback(3)).conecta(h->porta));
}

// Two windows in one program: each answers its own terminals, and the one
// that stays goes on answering after the other is gone.
TEST(ConexoesSemInicio, DuasJanelasCadaUmaComSeusTerminais) {
    auto primeira = std::make_unique<apoio::Host>();
    apoio::Host segunda;
    ASSERT_TRUE(primeira->inicia());
    ASSERT_TRUE(segunda.inicia());
    Terminal a(loopback(2)), b(loopback(3));
    ASSERT_TRUE(a.conecta(primeira->porta));
    ASSERT_TRUE(a.esperaFim(kPromptOperador));
    ASSERT_TRUE(b.conecta(segunda.porta));
    ASSERT_TRUE(b.esperaFim(kPromptOperador));
    ASSERT_TRUE(a.tecla("0", "*"));
    ASSERT_TRUE(b.tecla("0", "*"));
    ASSERT_TRUE(b.tecla("0", "**"));
    EXPECT_EQ(a.recebido, "\x1b[H\x1b[JOPERADOR: *");
    EXPECT_EQ(b.recebido, "\x1b[H\x1b[JOPERADOR: **");

    primeira.reset();
    EXPECT_TRUE(a.esperaFechado());
    ASSERT_TRUE(b.tecla("0", "***"));
    EXPECT_EQ(b.recebido, "\x1b[H\x1b[JOPERADOR: ***");
}

TEST(ConexoesSemInicio, PortaQueNaoSeConsegueEscutar) {
    QTcpServer ocupante;
    ASSERT_TRUE(ocupante.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const std::string ocupada = std::to_string(ocupante.serverPort());

    struct Caso {
        std::string porta;
        std::string log;
    };
    const std::string foraDaFaixa =
        " n\xE3o existe: digite no campo Porta um n\xFAmero de 1 a 65535 e aperte Inicia de novo";
    const std::string portaZero =
        "\r\nERRO\r\nConex\xE3o: 0\r\nCodigo: -1\r\nDercri\xE7\xE3o: O campo Porta n\xE3o tem "
        "uma porta v\xE1lida: digite um n\xFAmero de 1 a 65535 (o de costume \xE9 1001) e aperte "
        "Inicia de novo";
    const Caso casos[] = {
        {ocupada,
         "\r\nERRO\r\nConex\xE3o: 0\r\nCodigo: 8\r\nDercri\xE7\xE3o: A porta " + ocupada +
             " j\xE1 est\xE1 sendo usada por outro programa (talvez outra c\xF3pia deste "
             "programa j\xE1 esteja aberta): feche o outro programa ou escolha outra porta"},
        {"70000",
         "\r\nERRO\r\nConex\xE3o: 0\r\nCodigo: -1\r\nDercri\xE7\xE3o: A porta 70000" + foraDaFaixa},
        {"-1",
         "\r\nERRO\r\nConex\xE3o: 0\r\nCodigo: -1\r\nDercri\xE7\xE3o: A porta -1" + foraDaFaixa},
        // The system would pick a random port for these: refused as well.
        {"abc", portaZero},
        {"", portaZero},
        {"0.5", portaZero},
    };
    for (const Caso& c : casos) {
        apoio::Host h;
        h.vPorta()->setText(QString::fromStdString(c.porta));
        h.btIniciar()->click();
        EXPECT_EQ(h.btIniciar()->text(), QStringLiteral("Inicia")) << c.porta;
        EXPECT_EQ(h.janela.textoLog(), c.log) << c.porta;
    }
}

}  // namespace

namespace {

/// The entry's text after its "Dercrição: " label.
std::string descricaoDaEntrada(const std::string& entrada) {
    const std::string rotulo = "Dercri\xE7\xE3o: ";
    const std::size_t p = entrada.find(rotulo);
    return p == std::string::npos ? "<none>" : entrada.substr(p + rotulo.size());
}

/// While it lives, the process can open exactly one more descriptor.
class UmDescritorLivre {
public:
    UmDescritorLivre() {
        ::getrlimit(RLIMIT_NOFILE, &antes_);
        const int livre = ::open("/dev/null", O_RDONLY | O_CLOEXEC);  // the lowest free number
        if (livre < 0) return;
        ::close(livre);
        rlimit agora = antes_;
        agora.rlim_cur = static_cast<rlim_t>(livre) + 1;
        ativo_ = ::setrlimit(RLIMIT_NOFILE, &agora) == 0;
    }
    ~UmDescritorLivre() { ::setrlimit(RLIMIT_NOFILE, &antes_); }
    UmDescritorLivre(const UmDescritorLivre&) = delete;
    UmDescritorLivre& operator=(const UmDescritorLivre&) = delete;

    bool ativo() const { return ativo_; }

private:
    rlimit antes_{};
    bool ativo_ = false;
};

}  // namespace

// Without the duplicate descriptor the host cannot tell an orderly close from a
// reset: it must not report a reset it has not seen.
TEST_F(Conexoes, FechamentoSemDescritorDuplicadoNaoViraReset) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own checks open descriptors of their own (the
    // undefined-behaviour checker reads memory through a pipe): with one
    // descriptor left they take it, or fail and report sound objects as
    // broken.
    GTEST_SKIP() << "needs free file descriptors under the sanitizers; runs in the default build";
#endif
    Terminal resetado(loopback(2));
    conecta(resetado);
    resetado.reseta();
    ASSERT_TRUE(apoio::espera([&] { return !h.janela.sockets().conectado(1); }));
    const std::string descricaoReset = descricaoDaEntrada(h.janela.textoLog());
    ASSERT_NE(descricaoReset, "<none>");
    const std::size_t tamanhoLog = h.janela.textoLog().size();

    Terminal t(loopback(3));
    ASSERT_TRUE(t.conecta(h.porta));  // waits in the listener's queue until the event loop runs
    {
        // The accept takes the one descriptor left: telling the close from a
        // reset must need no second one.
        UmDescritorLivre limite;
        ASSERT_TRUE(limite.ativo());
        ASSERT_TRUE(t.esperaFim(kPromptOperador));
    }
    t.encerraEnvio();
    ASSERT_TRUE(t.esperaFechado());
    ASSERT_TRUE(apoio::espera([&] { return !h.janela.sockets().conectado(2); }));
    const std::string depois = h.janela.textoLog().substr(tamanhoLog);
    EXPECT_NE(descricaoDaEntrada(depois), descricaoReset) << depois;
}
