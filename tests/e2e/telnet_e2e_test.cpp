// End to end with real clients on a pseudo-terminal, as a person runs them
// at a PC that stands in for a counter terminal: plink in telnet mode and
// socat as a raw client, against the real host window. What each writes on
// its terminal goes through a VT100 emulator (libvterm), and the screen is
// read back as a person sees it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/frm_terminal_qt.h"
#include "tests/common/porta_reservada.h"
#include "tests/common/registro_venda.h"
#include "tools/pdvterm/tela_virtual.h"

namespace {
namespace telnet_e2e {

using ferramentas::pdvterm::TelaVirtual;

/// A program run on a pseudo-terminal of 24 rows by 80 columns: what it
/// writes on its terminal is read from the master side and shown on an
/// emulated screen; what is written to the master side is what a person
/// types.
class NoTerminal {
public:
    NoTerminal() = default;
    ~NoTerminal() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (mestre_ >= 0) ::close(mestre_);
    }
    NoTerminal(const NoTerminal&) = delete;
    NoTerminal& operator=(const NoTerminal&) = delete;

    /// Starts `argumentos` with HOME set to `casa` (so no setting of the
    /// person running the tests is read).
    bool inicia(const std::vector<std::string>& argumentos, const std::string& casa) {
        winsize tamanho{};
        tamanho.ws_row = 24;
        tamanho.ws_col = 80;
        // Everything the child needs is made before the fork: it only execs.
        std::vector<char*> argv;
        argv.reserve(argumentos.size() + 1);
        for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> ambiente = {"HOME=" + casa, "TERM=vt100"};
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view v(*e);
            if (!v.starts_with("HOME=") && !v.starts_with("TERM=")) ambiente.emplace_back(v);
        }
        std::vector<char*> envp;
        envp.reserve(ambiente.size() + 1);
        for (std::string& v : ambiente) envp.push_back(v.data());
        envp.push_back(nullptr);
        pid_ = ::forkpty(&mestre_, nullptr, nullptr, &tamanho);
        if (pid_ == 0) {
            ::execvpe(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (pid_ < 0) return false;
        // Reads never wait: the test polls.
        ::fcntl(mestre_, F_SETFL, ::fcntl(mestre_, F_GETFL) | O_NONBLOCK);
        return true;
    }

    /// Takes in what the program wrote since the last call.
    void drena() {
        char buf[4096];
        for (;;) {
            const ssize_t r = ::read(mestre_, buf, sizeof buf);
            if (r <= 0) return;
            const std::string_view lido(buf, static_cast<std::size_t>(r));
            escrito.append(lido);
            tela.alimenta(lido);
        }
    }

    void digita(std::string_view teclas) {
        [[maybe_unused]] const ssize_t r = ::write(mestre_, teclas.data(), teclas.size());
    }

    /// The terminal's mode as the program set it.
    termios modo() const {
        termios t{};
        ::tcgetattr(mestre_, &t);
        return t;
    }

    /// True once the program has ended.
    bool terminou() {
        if (pid_ <= 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        pid_ = -1;
        return true;
    }

    int mestre() const { return mestre_; }

    std::string escrito;  ///< every byte it wrote on its terminal
    TelaVirtual tela;

private:
    pid_t pid_ = -1;
    int mestre_ = -1;
};

/// A TCP relay on loopback that connects onward to the host from an address
/// of its own, for a client that cannot choose the address it connects
/// from (plink): the bytes pass both ways unchanged and are kept.
class Rele {
public:
    Rele(QString endereco, quint16 portaHost) : endereco_(std::move(endereco)), host_(portaHost) {
        // Loopback only: no system proxy is looked up (on Debian 13 that
        // query starts libproxy, which leaves an allocation behind).
        escuta_.setProxy(QNetworkProxy::NoProxy);
        QObject::connect(&escuta_, &QTcpServer::newConnection, [this] { aceita(); });
    }
    bool escuta() { return escuta_.listen(QHostAddress::LocalHost, 0); }
    quint16 porta() const { return escuta_.serverPort(); }

    std::string doCliente;  ///< what the client sent
    std::string doHost;     ///< what the host sent

private:
    void aceita() {
        cliente_ = escuta_.nextPendingConnection();
        if (cliente_ == nullptr || paraHost_ != nullptr) return;
        paraHost_ = std::make_unique<QTcpSocket>();
        paraHost_->setProxy(QNetworkProxy::NoProxy);
        paraHost_->bind(QHostAddress(endereco_));
        QObject::connect(cliente_, &QTcpSocket::readyRead, [this] {
            const QByteArray b = cliente_->readAll();
            doCliente.append(b.constData(), static_cast<std::size_t>(b.size()));
            paraHost_->write(b);
        });
        QObject::connect(paraHost_.get(), &QTcpSocket::readyRead, [this] {
            const QByteArray b = paraHost_->readAll();
            doHost.append(b.constData(), static_cast<std::size_t>(b.size()));
            cliente_->write(b);
        });
        paraHost_->connectToHost(QHostAddress::LocalHost, host_);
    }

    QString endereco_;
    quint16 host_;
    QTcpServer escuta_;
    QTcpSocket* cliente_ = nullptr;  // a child of escuta_
    std::unique_ptr<QTcpSocket> paraHost_;
};

/// The bytes of one sale at a counter, as the host sends them: operator
/// 0001 of the samples (four stars), product 101, Enter, quantity 3, Enter,
/// and the Enter that brings the product prompt back.
const std::string kVendaNaTela =
    "\x1b[H\x1b[J"
    "OPERADOR: ****"
    "\x1b[H\x1b[J"
    "PRODUTO: 101"
    "\x1b[02;01HQTD:3"
    "\x1b[H\x1b[J"
    "VENDA FINALIZADA"
    "\x1b[H\x1b[J"
    "PRODUTO: ";

class TelnetE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(casa_.isValid());
        porta_ = reserva_.porta();
        ASSERT_NE(porta_, 0);
        janela_.show();
        janela_.findChild<QLineEdit*>("VPorta")->setText(QString::number(porta_));
        auto* iniciar = janela_.findChild<QPushButton*>("btIniciar");
        iniciar->click();
        ASSERT_EQ(iniciar->text(), QString("Termina"));
    }

    /// Serves the host's events and reads the client's terminal until
    /// `condicao` holds or `ms` milliseconds have gone by.
    template <class Condicao>
    bool espera(NoTerminal& t, Condicao condicao, int ms = 10000) {
        const QDeadlineTimer prazo(ms);
        for (int volta = 0; volta < 100000; ++volta) {
            t.drena();
            if (condicao()) return true;
            if (prazo.hasExpired() || t.terminou()) break;
            QTest::qWait(5);
        }
        t.drena();
        return condicao();
    }

    /// Waits until the screen's rows, trailing blanks cut, are `linhas`.
    bool esperaTela(NoTerminal& t, const std::vector<std::string>& linhas) {
        return espera(t, [&] { return t.tela.linhasAparadas() == linhas; });
    }

    /// Types one key at a time, each after the screen has shown the one
    /// before it as `telas` says.
    void digitaVenda(NoTerminal& t) {
        struct Passo {
            const char* tecla;
            std::vector<std::string> tela;
        };
        const std::vector<Passo> passos = {
            {"0", {"OPERADOR: *"}},
            {"0", {"OPERADOR: **"}},
            {"0", {"OPERADOR: ***"}},
            {"1", {"PRODUTO:"}},
            {"1", {"PRODUTO: 1"}},
            {"0", {"PRODUTO: 10"}},
            {"1", {"PRODUTO: 101"}},
            {"\r", {"PRODUTO: 101", "QTD:"}},
            {"3", {"PRODUTO: 101", "QTD:3"}},
            {"\r", {"VENDA FINALIZADA"}},
        };
        for (const Passo& p : passos) {
            t.digita(p.tecla);
            ASSERT_TRUE(esperaTela(t, p.tela))
                << "after " << testing::PrintToString(std::string(p.tecla)) << ": "
                << testing::PrintToString(t.tela.linhasAparadas());
        }
    }

    std::string log() const { return janela_.textoLog(); }
    std::string casa() const { return casa_.path().toStdString(); }

    std::vector<std::string> conectados() {
        std::vector<std::string> linhas;
        auto* lista = janela_.findChild<QListWidget*>("VConectados");
        linhas.reserve(static_cast<std::size_t>(lista->count()));
        for (int i = 0; i < lista->count(); ++i)
            linhas.push_back(lista->item(i)->text().toStdString());
        return linhas;
    }

    apoio::PortaReservada reserva_;
    FrmTerminal janela_;
    quint16 porta_ = 0;
    QTemporaryDir casa_;  // the clients' HOME: no saved session of anyone's
};

/// `fio` with every 3-byte negotiation command (IAC, WILL/WONT/DO/DONT,
/// option) taken out from position `de` on; `comandos` gets them.
std::string semNegociacao(const std::string& fio, std::size_t de, std::string& comandos) {
    std::string r = fio.substr(0, de);
    for (std::size_t i = de; i < fio.size(); ++i) {
        const auto c = static_cast<unsigned char>(fio[i]);
        if (c == 0xFF && i + 2 < fio.size() && static_cast<unsigned char>(fio[i + 1]) >= 0xFB) {
            comandos += fio.substr(i, 3);
            i += 2;
            continue;
        }
        r += fio[i];
    }
    return r;
}

// plink in telnet mode, as a shop's replacement terminal runs it: its opening
// is answered, so it turns its terminal's echo and line editing off and sends
// each key at once; the operator code shows as stars only, its Enter (CR
// NUL) is one Enter, and the host sends the same bytes as to any terminal.
TEST_F(TelnetE2E, PlinkTelnetEntraComEstrelasEVendeUmItem) {
    Rele rele("127.0.0.2", porta_);
    ASSERT_TRUE(rele.escuta());
    NoTerminal plink;
    ASSERT_TRUE(plink.inicia({"plink", "-telnet", "-P", std::to_string(rele.porta()), "127.0.0.1"},
                             casa()));

    // Answered, plink leaves its terminal in character mode without echo.
    ASSERT_TRUE(espera(plink, [&] {
        const termios m = plink.modo();
        return plink.tela.linhasAparadas() == std::vector<std::string>{"OPERADOR:"} &&
               (m.c_lflag & (ECHO | ICANON)) == 0;
    })) << testing::PrintToString(plink.escrito);
    EXPECT_EQ(plink.tela.colunaCursor(), 11);

    digitaVenda(plink);
    // The item closed and nothing more came: the NUL of the Enter did not
    // bring the product prompt up on its own.
    ASSERT_TRUE(espera(plink, [&] { return !log().empty(); }));
    EXPECT_EQ(log(), apoio::registroLog("LEITE INTEGRAL 1L", "4,79", "3"));
    EXPECT_TRUE(rele.doHost.ends_with("VENDA FINALIZADA")) << testing::PrintToString(rele.doHost);
    plink.digita("\r");
    ASSERT_TRUE(esperaTela(plink, {"PRODUTO:"}));

    // The host's bytes: the operator prompt, the answers to plink's opening
    // (each of its requests answered once, echo and go-ahead agreed), and
    // then exactly what a raw terminal gets.
    std::string pedidos;
    semNegociacao(rele.doCliente, 0, pedidos);
    std::string respostas;
    const std::size_t prompt = std::string("\x1b[H\x1b[JOPERADOR: ").size();
    EXPECT_EQ(semNegociacao(rele.doHost, prompt, respostas), kVendaNaTela);
    EXPECT_EQ(respostas.size(), pedidos.size()) << testing::PrintToString(respostas);
    for (const char* acordo : {"\xff\xfb\x01", "\xff\xfb\x03", "\xff\xfd\x03"}) {
        EXPECT_NE(respostas.find(acordo), std::string::npos) << testing::PrintToString(acordo);
    }
    // No digit of the code was ever on plink's terminal.
    EXPECT_EQ(plink.escrito.find("0001"), std::string::npos);
    EXPECT_EQ(conectados(), std::vector<std::string>{"127.0.0.2 - 1"});
}

// socat as a raw terminal, exactly as docs/terminals.md prints it: it gets
// not one byte more or less than any terminal, and the sale goes through.
TEST_F(TelnetE2E, SocatBrutoRecebeOsMesmosBytes) {
    NoTerminal socat;
    ASSERT_TRUE(socat.inicia({"socat", "STDIO,raw,echo=0,escape=0x1d",
                              "TCP:127.0.0.1:" + std::to_string(porta_) + ",bind=127.0.0.3"},
                             casa()));
    ASSERT_TRUE(esperaTela(socat, {"OPERADOR:"})) << testing::PrintToString(socat.escrito);
    digitaVenda(socat);
    socat.digita("\r");
    ASSERT_TRUE(esperaTela(socat, {"PRODUTO:"}));
    EXPECT_EQ(socat.escrito, kVendaNaTela);
    EXPECT_EQ(log(), apoio::registroLog("LEITE INTEGRAL 1L", "4,79", "3"));
    EXPECT_EQ(conectados(), std::vector<std::string>{"127.0.0.3 - 1"});
}

}  // namespace telnet_e2e
}  // namespace
