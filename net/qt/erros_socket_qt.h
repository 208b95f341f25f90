#pragma once

#include <QAbstractSocket>
#include <cstdint>
#include <string>
#include <utility>

#include "interfaces/conjunto_sockets.h"

class QString;

/// What the socket set reports for a failure of the system: the number, in
/// QAbstractSocket's numbers, and the Windows-1252 description a person reads
/// in the log. Where the host has words of its own they come from
/// common/mensagens.h; otherwise they are Qt's texts for the same errors,
/// through its translation.
namespace errosSocket {

/// A listen that Qt refused on `porta`, with Qt's error and text for it.
ResultadoSocket falhaListen(QAbstractSocket::SocketError erro, std::int32_t porta,
                            const QString& textoDoQt);

/// An accept that failed on the listener with `errno` value `erro`. A lack of
/// resources has a description of our own.
std::pair<QAbstractSocket::SocketError, std::string> falhaAceite(int erro);

/// Description of a connection that failed with `errno` value `erro` other
/// than a reset (a reset is the host's own "the connection fell"); a terminal
/// that stopped answering (ETIMEDOUT) has words of our own too.
std::string falhaConexao(int erro);

}  // namespace errosSocket
