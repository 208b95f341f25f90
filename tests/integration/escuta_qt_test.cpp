// The listener under trouble: accepts that fail for want of file descriptors
// (the process's limit lowered with setrlimit) and a listener that is lost.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QPushButton>
#include <QTimer>
#include <string>
#include <string_view>
#include <vector>

#include "apoio.h"

namespace {

using apoio::kPromptOperador;
using apoio::loopback;
using apoio::Terminal;

/// Highest descriptor open in this process, from the ones below `teto`.
int maiorDescritor(int teto) {
    int maior = -1;
    for (int fd = 0; fd < teto; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) maior = fd;
    }
    return maior;
}

/// Leaves the process without a free file descriptor: the soft limit just
/// above the highest one open, every gap below it filled. Undone, limit and
/// fillers, when it goes out of scope, whatever the test did meanwhile.
class SemDescritores {
public:
    SemDescritores() {
        ok_ = ::getrlimit(RLIMIT_NOFILE, &original_) == 0;
        if (!ok_) return;
        const int teto = original_.rlim_cur < 65536 ? static_cast<int>(original_.rlim_cur) : 65536;
        rlimit baixo = original_;
        baixo.rlim_cur = static_cast<rlim_t>(maiorDescritor(teto)) + 1;
        ok_ = ::setrlimit(RLIMIT_NOFILE, &baixo) == 0;
        for (int volta = 0; ok_ && volta < teto; ++volta) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            enchimento_.push_back(fd);
        }
    }
    ~SemDescritores() { devolve(); }
    SemDescritores(const SemDescritores&) = delete;
    SemDescritores& operator=(const SemDescritores&) = delete;

    bool ok() const { return ok_; }

    /// The limit as it was and every filler closed.
    void devolve() {
        for (int fd : enchimento_) ::close(fd);
        enchimento_.clear();
        if (ok_) ::setrlimit(RLIMIT_NOFILE, &original_);
        ok_ = false;
    }

private:
    rlimit original_{};
    bool ok_ = false;
    std::vector<int> enchimento_;
};

/// Descriptor of the socket that listens on `porta` in this process; -1 when
/// there is none.
int descritorDaEscuta(quint16 porta) {
    for (int fd = 0; fd < 4096; ++fd) {
        int escuta = 0;
        socklen_t tamanho = sizeof escuta;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &escuta, &tamanho) != 0 || !escuta) {
            continue;
        }
        sockaddr_in local{};
        socklen_t t = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &t) == 0 &&
            local.sin_family == AF_INET && ntohs(local.sin_port) == porta) {
            return fd;
        }
    }
    return -1;
}

TEST(Escuta, AceiteSemDescritoresContinuaEscutandoEAceitaQuandoACausaPassa) {
#if defined(__SANITIZE_ADDRESS__)
    // The undefined-behaviour checker tests whether memory is readable
    // through a pipe it opens at that moment: with no descriptor left every
    // such test fails, and it reports objects it could not read as broken.
    GTEST_SKIP() << "needs free file descriptors under the sanitizers; runs in the default build";
#endif
    apoio::Host h;
    ASSERT_TRUE(h.inicia());
    int ticks = 0;
    auto* timer = h.janela.findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    QObject::connect(timer, &QTimer::timeout, [&ticks] { ++ticks; });

    Terminal antes(loopback(2)), durante(loopback(3));
    ASSERT_TRUE(antes.conecta(h.porta));
    ASSERT_TRUE(antes.esperaFim(kPromptOperador));

    // The kernel completes the connection by itself; the host meets it only
    // when the event loop runs again, with no descriptor left to accept it on.
    ASSERT_TRUE(durante.conecta(h.porta));
    SemDescritores semDescritores;
    ASSERT_TRUE(semDescritores.ok());
    const std::string entrada =
        "\r\nERRO\r\nConex\xE3o: 0\r\nCodigo: 4\r\nDercri\xE7\xE3o: Um terminal n\xE3o p\xF4"
        "de ser aceito: o sistema est\xE1 sem recursos (arquivos abertos demais). O programa "
        "continua esperando terminais e tenta de novo a cada segundo";
    ASSERT_TRUE(apoio::espera([&] { return !h.janela.textoLog().empty(); }));
    EXPECT_EQ(h.janela.textoLog(), entrada);

    // Three ticks retry and fail again: still one entry, and the terminal
    // connected before is served all the while.
    const int tickInicial = ticks;
    EXPECT_TRUE(apoio::espera([&] { return ticks >= tickInicial + 3; }, 10000));
    EXPECT_TRUE(antes.tecla("1", "*"));
    EXPECT_EQ(h.janela.textoLog(), entrada);
    EXPECT_EQ(h.btIniciar()->text(), QStringLiteral("Termina"));
    EXPECT_TRUE(h.janela.sockets().escutando(0));
    durante.drena();
    EXPECT_EQ(durante.recebido, "");

    // Descriptors free again: the waiting terminal is taken on at a tick,
    // nobody pressing Termina and Inicia.
    semDescritores.devolve();
    EXPECT_TRUE(durante.esperaFim(kPromptOperador, 5000));
    EXPECT_EQ(h.conectados(), (std::vector<std::string>{"127.0.0.2 - 1", "127.0.0.3 - 2"}));
    EXPECT_TRUE(durante.tecla("1", "*"));
    EXPECT_TRUE(antes.tecla("2", "*"));
    EXPECT_EQ(h.janela.textoLog(), entrada);

    Terminal depois(loopback(4));
    ASSERT_TRUE(depois.conecta(h.porta));
    EXPECT_TRUE(depois.esperaFim(kPromptOperador));
}

TEST(Escuta, EscutaPerdidaVoltaParaIniciaComSuaEntrada) {
    apoio::Host h;
    ASSERT_TRUE(h.inicia());
    Terminal t(loopback(2));
    ASSERT_TRUE(t.conecta(h.porta));
    ASSERT_TRUE(t.esperaFim(kPromptOperador));

    // Shutting a listening socket down takes it out of the listening state.
    const int fd = descritorDaEscuta(h.porta);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::shutdown(fd, SHUT_RDWR), 0);

    ASSERT_TRUE(apoio::espera([&] { return h.btIniciar()->text() == QStringLiteral("Inicia"); }));
    const std::string log = h.janela.textoLog();
    const std::string inicio = "\r\nERRO\r\nConex\xE3o: 0\r\nCodigo: ";
    const std::string meio = "\r\nDercri\xE7\xE3o: A porta parou de receber terminais: ";
    const std::string fim = ". Aperte Inicia para abri-la de novo";
    EXPECT_TRUE(log.starts_with(inicio)) << log;
    EXPECT_NE(log.find(meio), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with(fim)) << log;
    EXPECT_TRUE(h.conectados().empty());
    EXPECT_TRUE(t.esperaFechado());
    EXPECT_FALSE(h.janela.sockets().escutando(0));

    // Inicia opens the port again.
    ASSERT_TRUE(h.inicia());
    Terminal novo(loopback(3));
    ASSERT_TRUE(novo.conecta(h.porta));
    EXPECT_TRUE(novo.esperaFim(kPromptOperador));
    EXPECT_EQ(h.conectados(), std::vector<std::string>{"127.0.0.3 - 1"});
}

}  // namespace
