#include "net/conjunto_sockets_qt.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "common/codepage.h"

namespace {

/// Bytes of a terminal's input that Qt buffers before it stops reading.
constexpr qint64 kLimiteEntrada = 64 * 1024;
/// Bytes queued for a terminal beyond which its input is not handled.
constexpr qint64 kLimiteSaida = 256 * 1024;

std::string paraCp1252(const QString& texto) {
    return codepage::utf8ParaCp1252(texto.toUtf8().toStdString());
}

/// Dotted IPv4 text of an address; an IPv4-mapped IPv6 address is unwrapped.
std::string textoEndereco(const QHostAddress& endereco) {
    bool ok = false;
    const quint32 v4 = endereco.toIPv4Address(&ok);
    return (ok ? QHostAddress(v4) : endereco).toString().toStdString();
}

/// True when the peer of this TCP connection ended it in order (its FIN came
/// in), false when the connection was reset or is in any other state.
bool fechadoEmOrdem(int descritor) {
    tcp_info info{};
    socklen_t tamanho = sizeof info;
    if (descritor < 0 || ::getsockopt(descritor, IPPROTO_TCP, TCP_INFO, &info, &tamanho) != 0) {
        return false;
    }
    switch (info.tcpi_state) {
        case TCP_CLOSE_WAIT:
        case TCP_LAST_ACK:
        case TCP_CLOSING:
        case TCP_TIME_WAIT:
            return true;
        default:
            return false;
    }
}

ResultadoSocket falhaListen(QAbstractSocket::SocketError erro, std::int32_t porta,
                            const QString& textoQt) {
    const QString p = QString::number(porta);
    QString descricao;
    switch (erro) {
        case QAbstractSocket::SocketAccessError:
            descricao = QStringLiteral(
                            "No permission to listen on port %1: ports below 1024 need the "
                            "right to bind them (see the README: setcap "
                            "'cap_net_bind_service=+ep')")
                            .arg(p);
            break;
        case QAbstractSocket::AddressInUseError:
            descricao = QStringLiteral("Port %1 is already in use by another program").arg(p);
            break;
        default:
            descricao = QStringLiteral("Cannot listen on port %1: %2").arg(p, textoQt);
            break;
    }
    return {false, static_cast<std::int32_t>(erro), paraCp1252(descricao)};
}

}  // namespace

ConjuntoSocketsQt::ConjuntoSocketsQt(QObject* parent)
    : QObject(parent), escuta_(new QTcpServer(this)) {
    connect(escuta_, &QTcpServer::newConnection, this, &ConjuntoSocketsQt::novasConexoes);
    connect(escuta_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError erro) {
        if (aoErro) {
            despacha([&] {
                aoErro(0, static_cast<std::int32_t>(erro), paraCp1252(escuta_->errorString()));
            });
        }
    });
}

ConjuntoSocketsQt::~ConjuntoSocketsQt() { encerra(); }

void ConjuntoSocketsQt::encerra() {
    aoPedirConexao = nullptr;
    aoChegarDados = nullptr;
    aoErro = nullptr;
    if (encerrado_) return;
    encerrado_ = true;
    escuta_->disconnect(this);
    escuta_->close();
    for (auto& [id, pedido] : pendentes_) liberaConexao(pedido.conexao, pedido.duplicata);
    pendentes_.clear();
    for (int n = 1; n <= kMaxIndice; ++n) solta(n);
}

quint16 ConjuntoSocketsQt::portaEscuta() const {
    return escuta_->isListening() ? escuta_->serverPort() : 0;
}

void ConjuntoSocketsQt::defineLocalPort(int n, std::int32_t porta) {
    // A terminal socket takes its local port from the accepted connection.
    if (n == 0) portaLocal_ = porta;
}

ResultadoSocket ConjuntoSocketsQt::listen(int n) {
    if (n != 0 || encerrado_) {
        return {false, static_cast<std::int32_t>(QAbstractSocket::UnsupportedSocketOperationError),
                "Only socket 0 listens"};
    }
    if (portaLocal_ < 0 || portaLocal_ > 65535) {
        return {
            false, static_cast<std::int32_t>(QAbstractSocket::UnknownSocketError),
            "Port " + std::to_string(portaLocal_) + " is outside the TCP port range 0 to 65535"};
    }
    escuta_->close();
    if (!escuta_->listen(QHostAddress::AnyIPv4, static_cast<quint16>(portaLocal_))) {
        return falhaListen(escuta_->serverError(), portaLocal_, escuta_->errorString());
    }
    return {};
}

void ConjuntoSocketsQt::novasConexoes() {
    while (!encerrado_ && escuta_->hasPendingConnections()) {
        QTcpSocket* conexao = escuta_->nextPendingConnection();
        if (conexao == nullptr) break;
        const std::int64_t id = ++ultimoPedido_;
        conexao->setParent(this);
        pendentes_[id] = {
            conexao, ::fcntl(static_cast<int>(conexao->socketDescriptor()), F_DUPFD_CLOEXEC, 0)};
        enderecoPedido_ = textoEndereco(conexao->peerAddress());
        if (aoPedirConexao) despacha([&] { aoPedirConexao(0, id); });
        // Neither accepted nor refused while it was being handled: it goes.
        if (const auto it = pendentes_.find(id); it != pendentes_.end()) {
            liberaConexao(it->second.conexao, it->second.duplicata);
            pendentes_.erase(it);
        }
    }
}

ResultadoSocket ConjuntoSocketsQt::accept(int n, std::int64_t pedido) {
    const auto it = pendentes_.find(pedido);
    if (it == pendentes_.end()) {
        return {false, static_cast<std::int32_t>(QAbstractSocket::OperationError),
                "Connection request " + std::to_string(pedido) + " is no longer pending"};
    }
    if (!indiceValido(n)) {
        return {false, static_cast<std::int32_t>(QAbstractSocket::OperationError),
                "Socket " + std::to_string(n) + " is not a terminal socket"};
    }
    const Pedido p = it->second;
    pendentes_.erase(it);

    solta(n);
    Soquete& s = soquetes_[n];
    s.existe = true;
    s.conexao = p.conexao;
    s.pedido = pedido;
    s.duplicata = p.duplicata;
    s.remoto = textoEndereco(p.conexao->peerAddress());

    // Each lambda carries the index and the identifier of the connection, so a
    // late signal from a connection that has been replaced is recognised.
    // A terminal that sends but does not read its output is held back by TCP
    // flow control instead of by memory: Qt keeps at most this much of its
    // input, and its input waits while too much output is queued for it.
    p.conexao->setReadBufferSize(kLimiteEntrada);
    connect(p.conexao, &QTcpSocket::readyRead, this, [this, n, pedido] { aoLer(n, pedido); });
    connect(p.conexao, &QTcpSocket::bytesWritten, this, [this, n, pedido] { aoLer(n, pedido); });
    connect(p.conexao, &QTcpSocket::errorOccurred, this,
            [this, n, pedido](QAbstractSocket::SocketError) { aoFalhar(n, pedido); });
    connect(p.conexao, &QTcpSocket::disconnected, this,
            [this, n, pedido] { aoDesconectar(n, pedido); });

    // Bytes that came in before the accept are handed on once control is back
    // in the event loop, like any later arrival.
    if (p.conexao->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(
            this, [this, n, pedido] { aoLer(n, pedido); }, Qt::QueuedConnection);
    }
    return {};
}

void ConjuntoSocketsQt::recusa(std::int64_t pedido) {
    const auto it = pendentes_.find(pedido);
    if (it == pendentes_.end()) return;
    liberaConexao(it->second.conexao, it->second.duplicata);
    pendentes_.erase(it);
}

std::string ConjuntoSocketsQt::remoteHostIP(int n) {
    if (n == 0) return enderecoPedido_;
    if (!indiceValido(n)) return {};
    return soquetes_[n].remoto;
}

void ConjuntoSocketsQt::close(int n) {
    if (n == 0) {
        escuta_->close();
        return;
    }
    if (indiceValido(n)) solta(n);
}

void ConjuntoSocketsQt::cria(int n) {
    if (!indiceValido(n)) return;
    solta(n);
    soquetes_[n] = Soquete{};
    soquetes_[n].existe = true;
}

void ConjuntoSocketsQt::destroi(int n) {
    if (!indiceValido(n)) return;
    solta(n);
    soquetes_[n] = Soquete{};
}

std::string ConjuntoSocketsQt::leDados(int n) {
    if (!indiceValido(n) || soquetes_[n].conexao.isNull()) return {};
    return soquetes_[n].conexao->readAll().toStdString();
}

void ConjuntoSocketsQt::envia(int n, std::string_view texto) {
    if (texto.empty() || !conectado(n)) return;
    soquetes_[n].pendente.append(texto);
    if (profundidade_ == 0 && !descargaAgendada_) {
        descargaAgendada_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                descargaAgendada_ = false;
                descarregaTodos();
            },
            Qt::QueuedConnection);
    }
}

template <class F>
void ConjuntoSocketsQt::despacha(F&& chamada) {
    ++profundidade_;
    chamada();
    if (--profundidade_ == 0) descarregaTodos();
}

void ConjuntoSocketsQt::descarregaTodos() {
    for (int n = 1; n <= kMaxIndice; ++n) {
        if (!soquetes_[n].pendente.empty()) descarrega(n);
    }
}

void ConjuntoSocketsQt::descarrega(int n) {
    Soquete& s = soquetes_[n];
    std::string pendente;
    pendente.swap(s.pendente);
    QTcpSocket* c = s.conexao.data();
    if (pendente.empty() || c == nullptr || c->state() != QAbstractSocket::ConnectedState) return;
    std::string_view resta = pendente;
    if (c->bytesToWrite() == 0) {
        const ssize_t r = ::send(static_cast<int>(c->socketDescriptor()), resta.data(),
                                 resta.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        // A full buffer or a failure: Qt takes the rest, and meets the failure
        // itself when it writes and reports it as it reports any other.
        if (r > 0) resta.remove_prefix(static_cast<std::size_t>(r));
    }
    if (!resta.empty()) c->write(resta.data(), static_cast<qint64>(resta.size()));
}

bool ConjuntoSocketsQt::conectado(int n) {
    if (!indiceValido(n)) return false;
    const QTcpSocket* c = soquetes_[n].conexao.data();
    return c != nullptr && c->state() == QAbstractSocket::ConnectedState;
}

qint64 ConjuntoSocketsQt::porEnviar(int n) const {
    if (!indiceValido(n) || soquetes_[n].conexao.isNull()) return 0;
    return soquetes_[n].conexao->bytesToWrite() + static_cast<qint64>(soquetes_[n].pendente.size());
}

void ConjuntoSocketsQt::aoLer(int n, std::int64_t pedido) {
    const Soquete& s = soquetes_[n];
    if (s.conexao.isNull() || s.pedido != pedido || s.conexao->bytesAvailable() == 0) return;
    // Output still backed up: the input waits, and bytesWritten brings it back.
    if (porEnviar(n) > kLimiteSaida) return;
    if (aoChegarDados) despacha([&] { aoChegarDados(static_cast<std::int16_t>(n)); });
}

void ConjuntoSocketsQt::aoFalhar(int n, std::int64_t pedido) {
    Soquete& s = soquetes_[n];
    if (s.conexao.isNull() || s.pedido != pedido) return;
    const QAbstractSocket::SocketError erro = s.conexao->error();
    if (erro == QAbstractSocket::RemoteHostClosedError) {
        if (fechadoEmOrdem(s.duplicata)) {
            // The terminal ended the connection in order: not a failure.
            solta(n);
            return;
        }
        if (aoErro) {
            despacha([&] {
                aoErro(static_cast<std::int16_t>(n), static_cast<std::int32_t>(erro),
                       "Connection reset by peer");
            });
        }
    } else if (aoErro) {
        const std::string descricao = paraCp1252(s.conexao->errorString());
        despacha([&] {
            aoErro(static_cast<std::int16_t>(n), static_cast<std::int32_t>(erro), descricao);
        });
    }
    // Whatever the handler did, the connection is finished on this side.
    if (!s.conexao.isNull() && s.pedido == pedido &&
        s.conexao->state() == QAbstractSocket::UnconnectedState) {
        solta(n);
    }
}

void ConjuntoSocketsQt::aoDesconectar(int n, std::int64_t pedido) {
    // An end that no error announced: the connection is simply gone.
    if (!soquetes_[n].conexao.isNull() && soquetes_[n].pedido == pedido) solta(n);
}

void ConjuntoSocketsQt::solta(int n) {
    Soquete& s = soquetes_[n];
    // What was sent before the close still goes out first.
    descarrega(n);
    liberaConexao(s.conexao.data(), s.duplicata);
    s.conexao = nullptr;
    s.duplicata = -1;
    s.pedido = 0;
}

void ConjuntoSocketsQt::liberaConexao(QTcpSocket* conexao, int duplicata) {
    if (conexao != nullptr) {
        conexao->disconnect();
        conexao->flush();  // what fits in the kernel's buffer still goes out
        conexao->abort();
        // The close may come from inside one of the connection's own signals.
        conexao->deleteLater();
    }
    if (duplicata >= 0) ::close(duplicata);
}
