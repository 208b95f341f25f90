#pragma once

// A free TCP port that stays free for as long as the test holds it, so that
// suites run side by side (ctest -j) can never take each other's port.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace apoio {

/// Holds a port: a socket bound to it on every address with SO_REUSEADDR and
/// never listening. The kernel hands the port to no other bind that asks for
/// any free port, while a listener that also sets SO_REUSEADDR (QTcpServer
/// does) can still take it, as often as it likes. Port 0 when it failed.
class PortaReservada {
public:
    PortaReservada() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        const int sim = 1;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t tamanho = sizeof a;
        if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim) != 0 ||
            ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &tamanho) != 0) {
            return;
        }
        porta_ = ntohs(a.sin_port);
    }
    ~PortaReservada() {
        if (fd_ >= 0) ::close(fd_);
    }
    PortaReservada(const PortaReservada&) = delete;
    PortaReservada& operator=(const PortaReservada&) = delete;

    std::uint16_t porta() const { return porta_; }

private:
    int fd_ = -1;
    std::uint16_t porta_ = 0;
};

}  // namespace apoio
