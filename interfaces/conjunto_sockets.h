#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Outcome of a socket operation that can fail at once.
struct ResultadoSocket {
    bool ok = true;
    std::int32_t numero = 0;  ///< the platform's error number when !ok
    std::string descricao;    ///< Windows-1252 text a person understands when !ok
};

/// The socket set `Server` as the connection server needs it. Index 0 is the
/// listener; indices 1 to 32 are terminal sockets created and destroyed at run
/// time. The platform delivers its notifications (connection request, data
/// arrival, error) on the window's thread, one at a time.
struct ConjuntoSockets {
    virtual ~ConjuntoSockets() = default;

    /// Sets the local port of socket n (0 for a terminal socket: no fixed port).
    virtual void defineLocalPort(int n, std::int32_t porta) = 0;
    /// Socket n starts listening on its local port.
    virtual ResultadoSocket listen(int n) = 0;
    /// The pending request `pedido` becomes the connection of socket n.
    virtual ResultadoSocket accept(int n, std::int64_t pedido) = 0;
    /// Refuses the pending request `pedido`: its connection is closed at once.
    virtual void recusa(std::int64_t pedido) = 0;
    /// Dotted IPv4 text of the remote end: on 0 during a connection request the
    /// requester's; on a terminal socket its last accepted peer, also once closed.
    virtual std::string remoteHostIP(int n) = 0;
    /// Ends the connection of socket n, or stops listening; nothing if closed.
    virtual void close(int n) = 0;
    /// Makes socket n exist, closed.
    virtual void cria(int n) = 0;
    /// Ends socket n (destroying closes it).
    virtual void destroi(int n) = 0;
    /// The oldest bytes that arrived on socket n and were not read yet, one
    /// char a byte: all of them, or a bounded slice of a long block, whose
    /// rest comes with data-arrival notifications of its own once the other
    /// terminals have had their turns. Read once per notification.
    virtual std::string leDados(int n) = 0;
    /// Queues the bytes of `texto` on the connection of socket n; on a socket
    /// that is closed, failed or never opened it sends nothing.
    virtual void envia(int n, std::string_view texto) = 0;
    /// True while socket n has an open connection.
    virtual bool conectado(int n) = 0;
    /// When the last connection of terminal socket n ended, also by the peer
    /// alone: a stamp that grows with every end in the set, so that of two
    /// sockets the one that ended first has the smaller one. 0 while socket n
    /// holds a connection (also a failed one whose error is not reported
    /// yet); a socket created and never connected ended when it was created.
    virtual std::uint64_t fechadoEm(int n) = 0;
    /// True while socket n (the listener) listens, also after an accept on it
    /// failed.
    virtual bool escutando(int n) = 0;
    /// The listener n takes up again the connection requests that a failed
    /// accept left waiting; nothing when it does not listen.
    virtual void retomaAceite(int n) = 0;
};
