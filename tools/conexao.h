#pragma once

#include <string>

namespace pdvterm {

/// Opens a TCP connection to `host` port `porta`. With `local` not empty the
/// socket is first bound to that local address (port chosen by the system),
/// so that several simulators on one PC reach the host from different
/// addresses. Gives up after `prazoMs`. Returns the connected socket, with
/// Nagle's algorithm off so that every key leaves as its own segment; on
/// failure returns -1 and a message in `erro`.
int conecta(const std::string& host, const std::string& porta, const std::string& local,
            int prazoMs, std::string& erro);

/// Writes all of `n` bytes; false when the connection failed.
bool escreveTudo(int fd, const char* dados, std::size_t n);

}  // namespace pdvterm
