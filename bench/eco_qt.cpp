// The floor of a keystroke's round trip through Qt's event loop: the bare epoll
// server's answers ("1" -> "1", BS -> BS SP BS) given from a Qt GUI event loop
// the way the window gives them: the connections in one epoll set watched by a
// single socket notifier, one epoll_wait, one recv and one send per key, and no
// dialogue, no window, no log. What the window takes beyond this is the host's
// own; what this takes beyond the bare server is the event loop's.
// Usage: eco_qt PORT (QT_QPA_PLATFORM as for the window; offscreen when unset)

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

int escuta = -1;
int conjunto = -1;

void aceita() {
    for (int c; (c = ::accept4(escuta, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
        const int um = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = c;
        ::epoll_ctl(conjunto, EPOLL_CTL_ADD, c, &e);
    }
}

void responde() {
    std::array<epoll_event, 32> prontos{};
    const int n = ::epoll_wait(conjunto, prontos.data(), static_cast<int>(prontos.size()), 0);
    static std::array<char, 4096> entrada;
    static std::array<char, std::size_t{3} * 4096> saida;
    for (int k = 0; k < n; ++k) {
        const int fd = prontos[k].data.fd;
        const ssize_t r = ::recv(fd, entrada.data(), entrada.size(), MSG_DONTWAIT);
        if (r <= 0) {
            ::epoll_ctl(conjunto, EPOLL_CTL_DEL, fd, nullptr);
            ::close(fd);
            continue;
        }
        std::size_t m = 0;
        for (ssize_t i = 0; i < r; ++i) {
            if (entrada[i] == '\b') {
                saida[m++] = '\b';
                saida[m++] = ' ';
                saida[m++] = '\b';
            } else {
                saida[m++] = entrada[i];
            }
        }
        ::send(fd, saida.data(), m, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int porta = argc > 1 ? std::atoi(argv[1]) : 5556;
    escuta = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int um = 1;
    ::setsockopt(escuta, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(porta));
    if (::bind(escuta, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(escuta, 64) != 0) {
        std::perror("eco_qt: listen");
        return 1;
    }
    conjunto = ::epoll_create1(EPOLL_CLOEXEC);
    QSocketNotifier avisoEscuta(escuta, QSocketNotifier::Read);
    QObject::connect(&avisoEscuta, &QSocketNotifier::activated, &app, aceita);
    QSocketNotifier avisoConjunto(conjunto, QSocketNotifier::Read);
    QObject::connect(&avisoConjunto, &QSocketNotifier::activated, &app, responde);
    return QApplication::exec();
}
