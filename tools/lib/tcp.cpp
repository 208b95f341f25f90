#include "tools/lib/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ferramentas {

namespace {

// Connects `fd` within `prazoMs`; 0 or an errno value.
int conectaComPrazo(int fd, const sockaddr* end, socklen_t tam, int prazoMs) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int r = connect(fd, end, tam);
    int erro = r == 0 ? 0 : errno;
    if (r != 0 && erro == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        r = poll(&p, 1, prazoMs);
        if (r == 0) {
            erro = ETIMEDOUT;
        } else if (r < 0) {
            erro = errno;
        } else {
            socklen_t l = sizeof erro;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &l);
        }
    }
    fcntl(fd, F_SETFL, flags);
    return erro;
}

}  // namespace

int conecta(const std::string& host, const std::string& porta, const std::string& local,
            int prazoMs, std::string& erro) {
    addrinfo dicas{};
    dicas.ai_socktype = SOCK_STREAM;
    dicas.ai_family = AF_UNSPEC;

    addrinfo* loc = nullptr;
    if (!local.empty()) {
        dicas.ai_flags = AI_PASSIVE;
        const int g = getaddrinfo(local.c_str(), nullptr, &dicas, &loc);
        if (g != 0) {
            erro = "cannot use local address " + local + ": " + gai_strerror(g);
            return -1;
        }
        // The host is looked for in the family of the local address.
        dicas.ai_family = loc->ai_family;
        dicas.ai_flags = 0;
    }

    addrinfo* res = nullptr;
    const int g = getaddrinfo(host.c_str(), porta.c_str(), &dicas, &res);
    if (g != 0) {
        if (loc) freeaddrinfo(loc);
        erro = "cannot find host " + host + " port " + porta + ": " + gai_strerror(g);
        return -1;
    }

    int fd = -1;
    std::string ultimo = "no address";
    for (addrinfo* a = res; a != nullptr; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            ultimo = std::strerror(errno);
            continue;
        }
        if (loc && bind(fd, loc->ai_addr, loc->ai_addrlen) != 0) {
            erro = "cannot bind local address " + local + ": " + std::strerror(errno);
            close(fd);
            freeaddrinfo(res);
            freeaddrinfo(loc);
            return -1;
        }
        const int e = conectaComPrazo(fd, a->ai_addr, a->ai_addrlen, prazoMs);
        if (e == 0) break;
        ultimo = std::strerror(e);
        close(fd);
        fd = -1;
    }
    freeaddrinfo(res);
    if (loc) freeaddrinfo(loc);
    if (fd < 0) {
        erro = "cannot connect to " + host + " port " + porta + ": " + ultimo;
        return -1;
    }
    const int um = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
    return fd;
}

bool resolve(const std::string& host, const std::string& porta, Destino& destino,
             std::string& erro) {
    addrinfo dicas{};
    dicas.ai_socktype = SOCK_STREAM;
    dicas.ai_family = AF_INET;
    addrinfo* res = nullptr;
    const int g = getaddrinfo(host.c_str(), porta.c_str(), &dicas, &res);
    if (g != 0 || res == nullptr) {
        erro = "cannot find host " + host + " port " + porta + ": " + gai_strerror(g);
        return false;
    }
    std::memcpy(&destino.endereco, res->ai_addr, res->ai_addrlen);
    destino.tamanho = res->ai_addrlen;
    freeaddrinfo(res);
    return true;
}

int abreSemEsperar(const Destino& destino, const std::string& local, std::string& erro) {
    const int fd =
        socket(destino.endereco.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        erro = std::string("cannot open a socket: ") + std::strerror(errno);
        return -1;
    }
    if (!local.empty()) {
        sockaddr_in l{};
        l.sin_family = AF_INET;
        if (inet_pton(AF_INET, local.c_str(), &l.sin_addr) != 1) {
            erro = "not an IPv4 address: " + local;
            close(fd);
            return -1;
        }
        if (bind(fd, reinterpret_cast<const sockaddr*>(&l), sizeof l) != 0) {
            erro = "cannot bind local address " + local + ": " + std::strerror(errno);
            close(fd);
            return -1;
        }
    }
    const int um = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&destino.endereco), destino.tamanho) != 0 &&
        errno != EINPROGRESS) {
        erro = std::string("cannot connect: ") + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

int erroConexao(int fd) {
    int erro = 0;
    socklen_t l = sizeof erro;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &l) != 0) return errno;
    return erro;
}

ssize_t escreveOQueCabe(int fd, std::string_view dados) {
    std::size_t feito = 0;
    while (feito < dados.size()) {
        const ssize_t w = send(fd, dados.data() + feito, dados.size() - feito, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            return -1;
        }
        feito += static_cast<std::size_t>(w);
    }
    return static_cast<ssize_t>(feito);
}

}  // namespace ferramentas
