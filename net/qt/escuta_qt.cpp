#include "net/qt/escuta_qt.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <cerrno>
#include <utility>

#include "common/mensagens.h"
#include "net/qt/erros_socket_qt.h"

namespace {

/// Requests taken from the listener in one notification at most; more wait
/// for the next round of the event loop.
constexpr int kAceitesPorAviso = 64;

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

// A terminal that loses its power or its cable sends nothing more, not even
// a reset: without probes its connection would stay open for ever, and its
// place with it. After kOciosoS seconds of silence the system probes it every
// kIntervaloS seconds; kSondas probes unanswered end the connection, which
// then fails like any other (ETIMEDOUT): an error entry, and its place free.
// What was sent and never acknowledged ends it in the same time.

/// Seconds of silence on a terminal's connection before the first probe.
constexpr int kOciosoS = 60;
/// Seconds between two probes.
constexpr int kIntervaloS = 10;
/// Probes unanswered that end the connection: 60 + 3 x 10 = 90 s in all.
constexpr int kSondas = 3;
/// Milliseconds data sent may go unacknowledged before the connection ends.
constexpr unsigned kSemConfirmacaoMs = (kOciosoS + kSondas * kIntervaloS) * 1000u;

/// Turns on the probes of a silent terminal on an accepted connection.
void mantemViva(int descritor) {
    const int sim = 1;
    ::setsockopt(descritor, SOL_SOCKET, SO_KEEPALIVE, &sim, sizeof sim);
    ::setsockopt(descritor, IPPROTO_TCP, TCP_KEEPIDLE, &kOciosoS, sizeof kOciosoS);
    ::setsockopt(descritor, IPPROTO_TCP, TCP_KEEPINTVL, &kIntervaloS, sizeof kIntervaloS);
    ::setsockopt(descritor, IPPROTO_TCP, TCP_KEEPCNT, &kSondas, sizeof kSondas);
    ::setsockopt(descritor, IPPROTO_TCP, TCP_USER_TIMEOUT, &kSemConfirmacaoMs,
                 sizeof kSemConfirmacaoMs);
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

EscutaQt::EscutaQt(QObject* parent) : QObject(parent), servidor_(new QTcpServer(this)) {}

EscutaQt::~EscutaQt() { encerra(); }

ResultadoSocket EscutaQt::escuta() {
    if (porta_ < 0 || porta_ > 65535) {
        return {false, static_cast<std::int32_t>(QAbstractSocket::UnknownSocketError),
                mensagens::portaForaDaFaixa(porta_)};
    }
    fecha();
    if (!servidor_->listen(QHostAddress::AnyIPv4, static_cast<quint16>(porta_))) {
        return errosSocket::falhaListen(servidor_->serverError(), porta_, servidor_->errorString());
    }
    // The requests are taken off the listener here, not by QTcpServer.
    servidor_->pauseAccepting();
    aviso_ = new QSocketNotifier(servidor_->socketDescriptor(), QSocketNotifier::Read, this);
    connect(aviso_, &QSocketNotifier::activated, this, &EscutaQt::novasConexoes);
    return {};
}

void EscutaQt::fecha() {
    paraAvisos();
    servidor_->close();
}

void EscutaQt::encerra() {
    fecha();
    for (auto& [id, pedido] : pendentes_) ::close(pedido.descritor);
    pendentes_.clear();
}

bool EscutaQt::escutando() const {
    return servidor_->isListening() && escutaViva(servidor_->socketDescriptor());
}

void EscutaQt::retoma() {
    if (aviso_ != nullptr) aviso_->setEnabled(true);
}

quint16 EscutaQt::portaEscuta() const {
    return servidor_->isListening() ? servidor_->serverPort() : 0;
}

std::optional<EscutaQt::Pedido> EscutaQt::toma(std::int64_t pedido) {
    const auto it = pendentes_.find(pedido);
    if (it == pendentes_.end()) return std::nullopt;
    Pedido p = std::move(it->second);
    pendentes_.erase(it);
    return p;
}

void EscutaQt::recusa(std::int64_t pedido) {
    if (const std::optional<Pedido> p = toma(pedido)) ::close(p->descritor);
}

void EscutaQt::paraAvisos() {
    if (aviso_ == nullptr) return;
    aviso_->setEnabled(false);
    aviso_->disconnect(this);
    aviso_->deleteLater();
    aviso_ = nullptr;
}

void EscutaQt::novasConexoes() {
    // A handler may stop the listener (aviso_ gone): no more requests then.
    for (int volta = 0; volta < kAceitesPorAviso && aviso_ != nullptr; ++volta) {
        const int descritor = ::accept4(static_cast<int>(servidor_->socketDescriptor()), nullptr,
                                        nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descritor < 0) {
            const int erro = errno;
            if (erro == EAGAIN || erro == EWOULDBLOCK) return;  // nobody else waiting
            if (falhaDoPedido(erro)) continue;
            // The listener could not take the request: no more tries until
            // retoma, and the failure is reported.
            aviso_->setEnabled(false);
            const auto [numero, descricao] = errosSocket::falhaAceite(erro);
            if (aoFalharAceite) aoFalharAceite(static_cast<std::int32_t>(numero), descricao);
            return;
        }
        // Each handler's output leaves as one write; without Nagle's wait it
        // leaves at once, even while the terminal has not acknowledged the
        // previous one (a prompt after an echo, a scale request after a tick).
        const int sim = 1;
        ::setsockopt(descritor, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
        mantemViva(descritor);
        const std::int64_t id = ++ultimoPedido_;
        Pedido p{descritor, enderecoRemoto(descritor)};
        enderecoPedido_ = p.endereco;
        pendentes_[id] = std::move(p);
        if (aoPedir) aoPedir(id);
        // Neither accepted nor refused while it was being handled: it goes.
        recusa(id);
    }
}
