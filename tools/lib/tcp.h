#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace ferramentas {

/// Opens a TCP connection to `host` port `porta`. With `local` not empty the
/// socket is first bound to that local address (port chosen by the system),
/// so that several simulators on one PC reach the host from different
/// addresses. Gives up after `prazoMs`. Returns the connected socket, with
/// Nagle's algorithm off so that every key leaves as its own segment; on
/// failure returns -1 and a message in `erro`.
int conecta(const std::string& host, const std::string& porta, const std::string& local,
            int prazoMs, std::string& erro);

/// A resolved address to connect to.
struct Destino {
    sockaddr_storage endereco{};
    socklen_t tamanho = 0;
};

/// Looks `host` port `porta` up once (IPv4 when `local` is an IPv4 address or
/// empty and the host has one). False with a message in `erro`.
bool resolve(const std::string& host, const std::string& porta, Destino& destino,
             std::string& erro);

/// Starts a connection to `destino` without waiting: a non-blocking socket,
/// bound first to `local` when that is not empty, Nagle's algorithm off. The
/// connection completes when the socket becomes writable (see
/// `erroConexao`). Returns the socket, or -1 with a message in `erro`.
int abreSemEsperar(const Destino& destino, const std::string& local, std::string& erro);

/// The outcome of a connection started by `abreSemEsperar`, once the socket
/// is writable: 0 when it is connected, otherwise the errno value.
int erroConexao(int fd);

/// Writes as much of `dados` as the socket takes now: all of it on a blocking
/// socket, up to a full send buffer on a non-blocking one. Returns how many
/// bytes went out, or -1 when the connection failed (errno says why). A full
/// send buffer is no failure: the rest goes when the socket is writable again.
ssize_t escreveOQueCabe(int fd, std::string_view dados);

}  // namespace ferramentas
