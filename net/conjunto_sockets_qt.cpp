#include "net/conjunto_sockets_qt.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <bit>
#include <cerrno>
#include <utility>

#include "common/codepage.h"
#include "common/mensagens.h"

namespace {

/// Bytes of a terminal's input kept before reading from it stops.
constexpr std::size_t kLimiteEntrada = 64 * 1024;
/// Bytes queued for a terminal beyond which its input is not handled.
constexpr qint64 kLimiteSaida = 256 * 1024;

std::string paraCp1252(const QString& texto) {
    return codepage::utf8ParaCp1252(texto.toUtf8().toStdString());
}

/// Dotted text of the peer's address of an accepted connection; an
/// IPv4-mapped IPv6 address is unwrapped.
std::string enderecoRemoto(int descritor) {
    sockaddr_storage endereco{};
    socklen_t tamanho = sizeof endereco;
    if (::getpeername(descritor, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
        return {};
    }
    QHostAddress qt(reinterpret_cast<const sockaddr*>(&endereco));
    bool ok = false;
    const quint32 v4 = qt.toIPv4Address(&ok);
    return (ok ? QHostAddress(v4) : qt).toString().toStdString();
}

/// One of Qt's own socket texts, through its translation.
std::string textoQt(const char* texto) {
    return paraCp1252(QCoreApplication::translate("QNativeSocketEngine", texto));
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

/// True while the descriptor is a socket that listens.
bool escutaViva(qintptr descritor) {
    int aceita = 0;
    socklen_t tamanho = sizeof aceita;
    return descritor >= 0 &&
           ::getsockopt(static_cast<int>(descritor), SOL_SOCKET, SO_ACCEPTCONN, &aceita,
                        &tamanho) == 0 &&
           aceita != 0;
}

/// Description of a connection that failed with `erro` other than a reset,
/// in Qt's words for the same errors.
std::string falhaConexao(int erro) {
    switch (erro) {
        case ETIMEDOUT:
            return textoQt("Connection timed out");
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

}  // namespace

ConjuntoSocketsQt::ConjuntoSocketsQt(QObject* parent)
    : QObject(parent),
      escuta_(new QTcpServer(this)),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      bufferLeitura_(kLimiteEntrada, '\0') {
    // Every terminal connection is watched through one epoll descriptor, so
    // the event loop waits on a handful of descriptors however many terminals
    // are connected, and a key costs the same with 32 terminals as with one.
    if (epoll_ >= 0) {
        avisoTerminais_ = new QSocketNotifier(epoll_, QSocketNotifier::Read, this);
        connect(avisoTerminais_, &QSocketNotifier::activated, this,
                &ConjuntoSocketsQt::terminaisProntos);
    }
}

ConjuntoSocketsQt::~ConjuntoSocketsQt() {
    encerra();
    if (epoll_ >= 0) ::close(epoll_);
}

void ConjuntoSocketsQt::encerra() {
    aoPedirConexao = nullptr;
    aoChegarDados = nullptr;
    aoErro = nullptr;
    if (encerrado_) return;
    encerrado_ = true;
    paraAvisos();
    escuta_->close();
    for (auto& [id, pedido] : pendentes_) ::close(pedido.descritor);
    pendentes_.clear();
    for (int n = 1; n <= kMaxIndice; ++n) solta(n);
    if (avisoTerminais_ != nullptr) avisoTerminais_->setEnabled(false);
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
            if (aoErro) despacha([&] { aoErro(0, static_cast<std::int32_t>(numero), descricao); });
            return;
        }
        // Each handler's output leaves as one write; without Nagle's wait it
        // leaves at once, even while the terminal has not acknowledged the
        // previous one (a prompt after an echo, a scale request after a tick).
        const int sim = 1;
        ::setsockopt(descritor, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
        const std::int64_t id = ++ultimoPedido_;
        Pedido p{descritor, enderecoRemoto(descritor)};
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
                mensagens::pedidoSumiu(pedido)};
    }
    if (!indiceValido(n)) {
        return {false, static_cast<std::int32_t>(QAbstractSocket::OperationError),
                mensagens::naoETerminal(n)};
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

    if (epoll_ < 0) {
        // No epoll descriptor could be made: the connection cannot be watched.
        solta(n);
        return {false, static_cast<std::int32_t>(QAbstractSocket::SocketResourceError),
                std::string(mensagens::kSemRecursos)};
    }
    s.lendo = true;
    aplicaInteresse(n);
    // Bytes that came in before the accept wait in the system's buffer; the
    // read notifier hands them on like any later arrival.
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
    if (!indiceValido(n) || soquetes_[n].descritor < 0) return {};
    Soquete& s = soquetes_[n];
    std::string dados;
    dados.swap(s.entrada);
    // Room again for what waits in the system's buffer.
    if (!s.falhou && !s.lendo) {
        s.lendo = true;
        aplicaInteresse(n);
    }
    return dados;
}

void ConjuntoSocketsQt::envia(int n, std::string_view texto) {
    if (texto.empty() || !conectado(n)) return;
    soquetes_[n].pendente.append(texto);
    comPendente_ |= std::uint64_t{1} << n;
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
    // Only the sockets something was sent to, in the order of their indices.
    for (std::uint64_t resta = std::exchange(comPendente_, 0); resta != 0; resta &= resta - 1) {
        const int n = std::countr_zero(resta);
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
        s.escrevendo = true;
        aplicaInteresse(n);
    }
    s.pendente.clear();
}

void ConjuntoSocketsQt::falhaEscrita(int n, int erro) {
    Soquete& s = soquetes_[n];
    s.falhou = true;
    s.lendo = false;
    s.escrevendo = false;
    aplicaInteresse(n);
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

bool ConjuntoSocketsQt::escutando(int n) {
    return n == 0 && escuta_->isListening() && escutaViva(escuta_->socketDescriptor());
}

void ConjuntoSocketsQt::retomaAceite(int n) {
    if (n == 0 && !encerrado_ && aviso_ != nullptr) aviso_->setEnabled(true);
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
        s.lendo = false;
        aplicaInteresse(n);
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
        s.escrevendo = false;
        aplicaInteresse(n);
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
    if (s.saida.empty()) {
        s.escrevendo = false;
        aplicaInteresse(n);
    }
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
            despacha([&] {
                aoErro(static_cast<std::int16_t>(n), numero, std::string(mensagens::kConexaoCaiu));
            });
        }
    } else if (aoErro) {
        const std::string descricao = falhaConexao(erro);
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
        s.lendo = false;
        s.escrevendo = false;
        aplicaInteresse(n);
        ::close(s.descritor);
    }
    s.descritor = -1;
    s.falhou = false;
    s.pedido = 0;
    s.lendo = false;
    s.escrevendo = false;
    s.eventos = 0;
    s.entrada.clear();
    s.saida.clear();
    s.pendente.clear();
}

void ConjuntoSocketsQt::aplicaInteresse(int n) {
    Soquete& s = soquetes_[n];
    const std::uint32_t eventos =
        s.descritor < 0 ? 0u : (s.lendo ? EPOLLIN : 0u) | (s.escrevendo ? EPOLLOUT : 0u);
    if (eventos == s.eventos || epoll_ < 0) return;
    // Without interest the descriptor leaves the set: epoll would report its
    // errors and hang-ups even then, over and over while nobody reads it.
    if (eventos == 0) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, s.descritor, nullptr);
    } else {
        epoll_event e{};
        e.events = eventos;
        // The index and the connection's identifier: an event still waiting
        // for a connection that has been replaced is recognised.
        e.data.u64 = (static_cast<std::uint64_t>(s.pedido) << 8) | static_cast<std::uint64_t>(n);
        if (::epoll_ctl(epoll_, s.eventos == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, s.descritor, &e) !=
            0) {
            return;
        }
    }
    s.eventos = eventos;
}

void ConjuntoSocketsQt::terminaisProntos() {
    std::array<epoll_event, kMaxIndice> prontos{};
    const int quantos = ::epoll_wait(epoll_, prontos.data(), static_cast<int>(prontos.size()), 0);
    for (int k = 0; k < quantos && !encerrado_; ++k) {
        const int n = static_cast<int>(prontos[k].data.u64 & 0xFF);
        const auto pedido = static_cast<std::int64_t>(prontos[k].data.u64 >> 8);
        const std::uint32_t ev = prontos[k].events;
        if (!indiceValido(n)) continue;
        // As the event loop's read and write notifiers would: an error or a
        // hang-up wakes the reader, which finds the end of the connection.
        if ((ev & (EPOLLIN | EPOLLERR | EPOLLHUP)) != 0 && soquetes_[n].lendo) {
            aoPoderLer(n, pedido);
        }
        if ((ev & (EPOLLOUT | EPOLLERR)) != 0 && atual(n, pedido) && soquetes_[n].escrevendo) {
            aoPoderEscrever(n, pedido);
        }
    }
}
