#include "net/conjunto_sockets_qt.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <cerrno>
#include <cstring>

#include "common/codepage.h"

namespace {

/// Bytes of a terminal's input kept before reading from it stops.
constexpr std::size_t kLimiteEntrada = 64 * 1024;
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

/// Errors of a read or write that mean "try again later".
bool deNovo(int erro) { return erro == EAGAIN || erro == EWOULDBLOCK || erro == EINTR; }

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
    : QObject(parent), escuta_(new QTcpServer(this)), bufferLeitura_(kLimiteEntrada, '\0') {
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
    for (auto& [id, pedido] : pendentes_) ::close(pedido.descritor);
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
        // The connection goes on in a descriptor of our own; Qt's socket,
        // which has not read from it in between, lets go of its own.
        Pedido p{::fcntl(static_cast<int>(conexao->socketDescriptor()), F_DUPFD_CLOEXEC, 0),
                 textoEndereco(conexao->peerAddress()), conexao->readAll().toStdString()};
        conexao->abort();
        conexao->deleteLater();
        if (p.descritor < 0) continue;  // out of descriptors: the connection goes
        const std::int64_t id = ++ultimoPedido_;
        enderecoPedido_ = p.endereco;
        pendentes_[id] = std::move(p);
        if (aoPedirConexao) despacha([&] { aoPedirConexao(0, id); });
        // Neither accepted nor refused while it was being handled: it goes.
        if (const auto it = pendentes_.find(id); it != pendentes_.end()) {
            ::close(it->second.descritor);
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
    Pedido p = std::move(it->second);
    pendentes_.erase(it);

    solta(n);
    Soquete& s = soquetes_[n];
    s.existe = true;
    s.descritor = p.descritor;
    s.falhou = false;
    s.pedido = pedido;
    s.remoto = std::move(p.endereco);
    s.entrada = std::move(p.entrada);

    // Each notifier carries the index and the identifier of the connection,
    // so a late notification for a connection that has been replaced is
    // recognised.
    s.leitura = new QSocketNotifier(s.descritor, QSocketNotifier::Read, this);
    connect(s.leitura, &QSocketNotifier::activated, this,
            [this, n, pedido] { aoPoderLer(n, pedido); });
    s.escrita = new QSocketNotifier(s.descritor, QSocketNotifier::Write, this);
    s.escrita->setEnabled(false);
    connect(s.escrita, &QSocketNotifier::activated, this,
            [this, n, pedido] { aoPoderEscrever(n, pedido); });

    // Bytes that came in before the accept are handed on once control is back
    // in the event loop, like any later arrival.
    if (!s.entrada.empty()) {
        QMetaObject::invokeMethod(
            this, [this, n, pedido] { aoLer(n, pedido); }, Qt::QueuedConnection);
    }
    return {};
}

void ConjuntoSocketsQt::recusa(std::int64_t pedido) {
    const auto it = pendentes_.find(pedido);
    if (it == pendentes_.end()) return;
    ::close(it->second.descritor);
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
    if (!indiceValido(n) || soquetes_[n].descritor < 0) return {};
    Soquete& s = soquetes_[n];
    std::string dados;
    dados.swap(s.entrada);
    // Room again for what waits in the system's buffer.
    if (!s.falhou && s.leitura != nullptr) s.leitura->setEnabled(true);
    return dados;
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

void ConjuntoSocketsQt::descarrega(int n, bool relata) {
    Soquete& s = soquetes_[n];
    if (s.descritor < 0 || s.falhou) {
        s.pendente.clear();
        return;
    }
    if (!s.saida.empty()) {
        // Behind what is still queued; the write notifier takes it on.
        s.saida += s.pendente;
        s.pendente.clear();
        return;
    }
    if (s.pendente.empty()) return;
    const ssize_t r =
        ::send(s.descritor, s.pendente.data(), s.pendente.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    const int erro = errno;
    if (r < 0 && !deNovo(erro)) {
        s.pendente.clear();
        if (relata) falhaEscrita(n, erro);
        return;
    }
    const std::size_t escritos = r > 0 ? static_cast<std::size_t>(r) : 0;
    if (escritos < s.pendente.size()) {
        s.saida.assign(s.pendente, escritos);
        s.escrita->setEnabled(true);
    }
    s.pendente.clear();
}

void ConjuntoSocketsQt::falhaEscrita(int n, int erro) {
    Soquete& s = soquetes_[n];
    s.falhou = true;
    s.leitura->setEnabled(false);
    s.escrita->setEnabled(false);
    s.saida.clear();
    const std::int64_t pedido = s.pedido;
    const std::int32_t numero = static_cast<std::int32_t>(
        erro == EPIPE || erro == ECONNRESET ? QAbstractSocket::RemoteHostClosedError
                                            : QAbstractSocket::NetworkError);
    QMetaObject::invokeMethod(
        this, [this, n, pedido, numero, erro] { aoFalhar(n, pedido, numero, erro); },
        Qt::QueuedConnection);
}

bool ConjuntoSocketsQt::conectado(int n) {
    return indiceValido(n) && soquetes_[n].descritor >= 0 && !soquetes_[n].falhou;
}

qint64 ConjuntoSocketsQt::porEnviar(int n) const {
    if (!indiceValido(n) || soquetes_[n].descritor < 0) return 0;
    return static_cast<qint64>(soquetes_[n].saida.size() + soquetes_[n].pendente.size());
}

void ConjuntoSocketsQt::aoPoderLer(int n, std::int64_t pedido) {
    if (!atual(n, pedido) || soquetes_[n].falhou) return;
    Soquete& s = soquetes_[n];
    if (s.entrada.size() >= kLimiteEntrada) {
        // Full: the rest waits in the system's buffer until the core reads.
        s.leitura->setEnabled(false);
        return;
    }
    const ssize_t r =
        ::recv(s.descritor, bufferLeitura_.data(), kLimiteEntrada - s.entrada.size(), MSG_DONTWAIT);
    const int erro = errno;
    if (r > 0) {
        s.entrada.append(bufferLeitura_.data(), static_cast<std::size_t>(r));
        aoLer(n, pedido);
        return;
    }
    if (r < 0 && deNovo(erro)) return;
    // The end of the connection: its end of file, a reset, or another failure.
    aoFalhar(n, pedido,
             static_cast<std::int32_t>(r == 0 || erro == ECONNRESET
                                           ? QAbstractSocket::RemoteHostClosedError
                                           : QAbstractSocket::NetworkError),
             r == 0 ? 0 : erro);
}

void ConjuntoSocketsQt::aoPoderEscrever(int n, std::int64_t pedido) {
    if (!atual(n, pedido) || soquetes_[n].falhou) return;
    Soquete& s = soquetes_[n];
    if (s.saida.empty()) {
        s.escrita->setEnabled(false);
        return;
    }
    const ssize_t r =
        ::send(s.descritor, s.saida.data(), s.saida.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    const int erro = errno;
    if (r < 0) {
        if (!deNovo(erro)) falhaEscrita(n, erro);
        return;
    }
    s.saida.erase(0, static_cast<std::size_t>(r));
    if (s.saida.empty()) s.escrita->setEnabled(false);
    // Output has gone out: input held back for it may be handled now.
    aoLer(n, pedido);
}

void ConjuntoSocketsQt::aoLer(int n, std::int64_t pedido) {
    if (!atual(n, pedido) || soquetes_[n].falhou || soquetes_[n].entrada.empty()) return;
    // Output still backed up: the input waits, and the write notifier brings it back.
    if (porEnviar(n) > kLimiteSaida) return;
    if (aoChegarDados) despacha([&] { aoChegarDados(static_cast<std::int16_t>(n)); });
}

void ConjuntoSocketsQt::aoFalhar(int n, std::int64_t pedido, std::int32_t numero, int erro) {
    if (!atual(n, pedido)) return;
    Soquete& s = soquetes_[n];
    s.falhou = true;
    if (numero == static_cast<std::int32_t>(QAbstractSocket::RemoteHostClosedError)) {
        if (fechadoEmOrdem(s.descritor)) {
            // The terminal ended the connection in order: not a failure.
            solta(n);
            return;
        }
        if (aoErro) {
            despacha(
                [&] { aoErro(static_cast<std::int16_t>(n), numero, "Connection reset by peer"); });
        }
    } else if (aoErro) {
        const std::string descricao = codepage::utf8ParaCp1252(std::strerror(erro));
        despacha([&] { aoErro(static_cast<std::int16_t>(n), numero, descricao); });
    }
    // Whatever the handler did, the connection is finished on this side.
    if (atual(n, pedido)) solta(n);
}

void ConjuntoSocketsQt::solta(int n) {
    Soquete& s = soquetes_[n];
    if (s.descritor >= 0) {
        // What was sent before the close still goes out first, as far as the
        // system's buffer takes it.
        if (!s.falhou) {
            descarrega(n, false);
            if (!s.saida.empty()) {
                [[maybe_unused]] const ssize_t r = ::send(
                    s.descritor, s.saida.data(), s.saida.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        }
        // The close may come from inside one of the connection's own notifications.
        for (QSocketNotifier* notificador : {s.leitura, s.escrita}) {
            notificador->setEnabled(false);
            notificador->disconnect(this);
            notificador->deleteLater();
        }
        ::close(s.descritor);
    }
    s.descritor = -1;
    s.falhou = false;
    s.pedido = 0;
    s.leitura = nullptr;
    s.escrita = nullptr;
    s.entrada.clear();
    s.saida.clear();
    s.pendente.clear();
}
