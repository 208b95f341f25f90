/*
 * Turns socket failures into the number and Windows-1252 text that get reported. Each public
 * function switches on the error code and picks either a text from mensagens or one of Qt's, which
 * goes through paraCp1252 first. Nothing is kept between calls.
 */
#include "net/qt/erros_socket_qt.h"

#include <QCoreApplication>
#include <QString>
#include <cerrno>

#include "common/codepage.h"
#include "common/mensagens.h"

namespace errosSocket {

namespace {

std::string paraCp1252(const QString& texto) {
    return codepage::utf8ParaCp1252(texto.toUtf8().toStdString());
}

/// One of Qt's own socket texts, through its translation.
std::string textoQt(const char* texto) {
    // Context and source text together form the lookup key, so the strings passed in must match
    // Qt's own letter for letter; when no translation is found, translate returns the English text
    // itself.
    return paraCp1252(QCoreApplication::translate("QNativeSocketEngine", texto));
}

}  // namespace

ResultadoSocket falhaListen(QAbstractSocket::SocketError erro, std::int32_t porta,
                            const QString& textoDoQt) {
    std::string descricao;
    switch (erro) {
        case QAbstractSocket::SocketAccessError:
            descricao = mensagens::portaSemPermissao(porta);
            break;
        case QAbstractSocket::AddressInUseError:
            descricao = mensagens::portaEmUso(porta);
            break;
        default:
            descricao = mensagens::portaFalhou(porta, paraCp1252(textoDoQt));
            break;
    }
    return {false, static_cast<std::int32_t>(erro), descricao};
}

// EscutaQt::novasConexoes calls this after setting aside EAGAIN and the failures of a single
// request, with its notifier already off. EMFILE, for example, gives SocketResourceError with
// kSemRecursos.
std::pair<QAbstractSocket::SocketError, std::string> falhaAceite(int erro) {
    switch (erro) {
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            return {QAbstractSocket::SocketResourceError, std::string(mensagens::kSemRecursos)};
        case EACCES:
        case EPERM:
            return {QAbstractSocket::SocketAccessError, textoQt("Permission denied")};
        case EBADF:
        case ENOTSOCK:
        case EINVAL:
        case EOPNOTSUPP:
            return {QAbstractSocket::UnsupportedSocketOperationError,
                    textoQt("Unsupported socket operation")};
        default:
            return {QAbstractSocket::UnknownSocketError, textoQt("Unknown error")};
    }
}

// A reset has no case here, so ECONNRESET would come out as "Unknown error"; the caller has to
// tell it apart first.
std::string falhaConexao(int erro) {
    switch (erro) {
        case ETIMEDOUT:
            // The keep-alive probes of a terminal that lost power went
            // unanswered (or what was sent to it never was acknowledged).
            return std::string(mensagens::kTerminalSemResposta);
        case ENETUNREACH:
        case ENETDOWN:
            return textoQt("Network unreachable");
        case EHOSTUNREACH:
        case EHOSTDOWN:
            return textoQt("Host unreachable");
        default:
            return textoQt("Unknown error");
    }
}

}  // namespace errosSocket
