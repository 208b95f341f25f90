#include "net/conjunto_sockets_qt.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <cerrno>
#include <utility>

#include "common/codepage.h"
#include "common/mensagens.h"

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
    std::string descricao;
    switch (erro) {
        case QAbstractSocket::SocketAccessError:
            descricao = mensagens::portaSemPermissao(porta);
            break;
        case QAbstractSocket::AddressInUseError:
            descricao = mensagens::portaEmUso(porta);
            break;
        default:
            descricao = mensagens::portaFalhou(porta, paraCp1252(textoQt));
            break;
    }
    return {false, static_cast<std::int32_t>(erro), descricao};
}

/// Requests taken from the listener in one notification at most; more wait
/// for the next round of the event loop.
constexpr int kAceitesPorAviso = 64;

/// An accept that failed for a reason of the connection being accepted, not
/// of the listener: the next request may well be taken.
bool falhaDoPedido(int erro) {
    switch (erro) {
        case ECONNABORTED:
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case ENETUNREACH:
        case EINTR:
            return true;
        default:
            return false;
    }
}

/// Number and description of an accept that failed on the listener, in the
/// numbers of QAbstractSocket. A lack of resources has a description of our
/// own; the others are Qt's texts for the same errors, through its translation.
std::pair<QAbstractSocket::SocketError, std::string> falhaAceite(int erro) {
    auto qt = [](const char* texto) {
        return paraCp1252(QCoreApplication::translate("QNativeSocketEngine", texto));
    };
    switch (erro) {
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            return {QAbstractSocket::SocketResourceError, std::string(mensagens::kSemRecursos)};
        case EACCES:
        case EPERM:
            return {QAbstractSocket::SocketAccessError, qt("Permission denied")};
        case EBADF:
        case ENOTSOCK:
        case EINVAL:
        case EOPNOTSUPP:
            return {QAbstractSocket::UnsupportedSocketOperationError,
                    qt("Unsupported socket operation")};
        default:
            return {QAbstractSocket::UnknownSocketError, qt("Unknown error")};
    }
}

/// True while the descriptor is a socket that listens.
bool escutaViva(qintptr descritor) {
    int aceita = 0;
    socklen_t tamanho = sizeof aceita;
    return descritor >= 0 &&
           ::getsockopt(static_cast<int>(descritor), SOL_SOCKET, SO_ACCEPTCONN, &aceita,
                        &tamanho) == 0 &&
           aceita != 0;
}

}  // namespace

ConjuntoSocketsQt::ConjuntoSocketsQt(QObject* parent)
    : QObject(parent), escuta_(new QTcpServer(this)) {}

ConjuntoSocketsQt::~ConjuntoSocketsQt() { encerra(); }

void ConjuntoSocketsQt::encerra() {
    aoPedirConexao = nullptr;
    aoChegarDados = nullptr;
    aoErro = nullptr;
    if (encerrado_) return;
    encerrado_ = true;
    paraAvisos();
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
                std::string(mensagens::kSoConexao0Escuta)};
    }
    if (portaLocal_ < 0 || portaLocal_ > 65535) {
        return {false, static_cast<std::int32_t>(QAbstractSocket::UnknownSocketError),
                mensagens::portaForaDaFaixa(portaLocal_)};
    }
    paraAvisos();
    escuta_->close();
    if (!escuta_->listen(QHostAddress::AnyIPv4, static_cast<quint16>(portaLocal_))) {
        return falhaListen(escuta_->serverError(), portaLocal_, escuta_->errorString());
    }
    // The set takes the requests off the listener itself: QTcpServer keeps
    // trying, at full speed and without a word, an accept that fails for want
    // of file descriptors.
    escuta_->pauseAccepting();
    aviso_ = new QSocketNotifier(escuta_->socketDescriptor(), QSocketNotifier::Read, this);
    connect(aviso_, &QSocketNotifier::activated, this, &ConjuntoSocketsQt::novasConexoes);
    return {};
}

void ConjuntoSocketsQt::paraAvisos() {
    if (aviso_ == nullptr) return;
    aviso_->setEnabled(false);
    aviso_->disconnect(this);
    aviso_->deleteLater();
    aviso_ = nullptr;
}

void ConjuntoSocketsQt::novasConexoes() {
    for (int volta = 0; volta < kAceitesPorAviso && !encerrado_ && aviso_ != nullptr; ++volta) {
        const int descritor = ::accept4(static_cast<int>(escuta_->socketDescriptor()), nullptr,
                                        nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descritor < 0) {
            const int erro = errno;
            if (erro == EAGAIN || erro == EWOULDBLOCK) return;  // nobody else waiting
            if (falhaDoPedido(erro)) continue;
            // The listener could not take the request: no more tries until
            // retomaAceite, and the failure is reported.
            aviso_->setEnabled(false);
            const auto [numero, descricao] = falhaAceite(erro);
            if (aoErro) aoErro(0, static_cast<std::int32_t>(numero), descricao);
            return;
        }
        auto* conexao = new QTcpSocket(this);
        if (!conexao->setSocketDescriptor(descritor)) {
            ::close(descritor);
            delete conexao;
            continue;
        }
        const std::int64_t id = ++ultimoPedido_;
        pendentes_[id] = {conexao, ::fcntl(descritor, F_DUPFD_CLOEXEC, 0)};
        enderecoPedido_ = textoEndereco(conexao->peerAddress());
        if (aoPedirConexao) aoPedirConexao(0, id);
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
                mensagens::pedidoSumiu(pedido)};
    }
    if (!indiceValido(n)) {
        return {false, static_cast<std::int32_t>(QAbstractSocket::OperationError),
                mensagens::naoETerminal(n)};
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
        paraAvisos();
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
    soquetes_[n].conexao->write(texto.data(), static_cast<qint64>(texto.size()));
}

bool ConjuntoSocketsQt::conectado(int n) {
    if (!indiceValido(n)) return false;
    const QTcpSocket* c = soquetes_[n].conexao.data();
    return c != nullptr && c->state() == QAbstractSocket::ConnectedState;
}

bool ConjuntoSocketsQt::escutando(int n) {
    return n == 0 && escuta_->isListening() && escutaViva(escuta_->socketDescriptor());
}

void ConjuntoSocketsQt::retomaAceite(int n) {
    if (n == 0 && !encerrado_ && aviso_ != nullptr) aviso_->setEnabled(true);
}

qint64 ConjuntoSocketsQt::porEnviar(int n) const {
    if (!indiceValido(n) || soquetes_[n].conexao.isNull()) return 0;
    return soquetes_[n].conexao->bytesToWrite();
}

void ConjuntoSocketsQt::aoLer(int n, std::int64_t pedido) {
    const Soquete& s = soquetes_[n];
    if (s.conexao.isNull() || s.pedido != pedido || s.conexao->bytesAvailable() == 0) return;
    // Output still backed up: the input waits, and bytesWritten brings it back.
    if (s.conexao->bytesToWrite() > kLimiteSaida) return;
    if (aoChegarDados) aoChegarDados(static_cast<std::int16_t>(n));
}

void ConjuntoSocketsQt::aoFalhar(int n, std::int64_t pedido) {
    Soquete& s = soquetes_[n];
    if (s.conexao.isNull() || s.pedido != pedido) return;
    const QAbstractSocket::SocketError erro = s.conexao->error();
    // Without the duplicate (it could not be made at the accept) the kind of
    // end cannot be told: it is reported as what it is known to be, a close by
    // the remote end, in Qt's words below.
    if (erro == QAbstractSocket::RemoteHostClosedError && s.duplicata >= 0) {
        if (fechadoEmOrdem(s.duplicata)) {
            // The terminal ended the connection in order: not a failure.
            solta(n);
            return;
        }
        if (aoErro) {
            aoErro(static_cast<std::int16_t>(n), static_cast<std::int32_t>(erro),
                   std::string(mensagens::kConexaoCaiu));
        }
    } else if (aoErro) {
        aoErro(static_cast<std::int16_t>(n), static_cast<std::int32_t>(erro),
               paraCp1252(s.conexao->errorString()));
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
