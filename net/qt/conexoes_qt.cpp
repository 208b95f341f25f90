#include "net/qt/conexoes_qt.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractSocket>
#include <QSocketNotifier>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <utility>

#include "common/mensagens.h"
#include "net/qt/erros_socket_qt.h"

namespace {

// A terminal that sends but does not read is held back by TCP flow control
// instead of by memory: at most kLimiteEntrada bytes of its input are kept,
// the rest waiting in the system's buffer, and its input is not handled while
// more than kLimiteSaida bytes are queued for it.
//
// A terminal that sends a long block does not hold the thread either: the
// core reads its input a slice (ConexoesQt::kFatiaEntrada bytes) at a time,
// one notification each, and the terminals with input left take turns, one
// slice each per round, with the event loop run between two rounds, so that
// the keys of the others are read and answered in between. A slice costs the
// core at most one product lookup per three bytes (a digit, Enter, and the
// key that brings the prompt back): 21 lookups.

/// Bytes of a terminal's input kept before reading from it stops.
constexpr std::size_t kLimiteEntrada = std::size_t{64} * 1024;
/// Bytes queued for a terminal beyond which its input is not handled.
constexpr qint64 kLimiteSaida = qint64{256} * 1024;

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

}  // namespace

ConexoesQt::ConexoesQt(QObject* parent)
    : QObject(parent),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      controle_(::epoll_ctl),
      bufferLeitura_(kLimiteEntrada, '\0') {
    // One descriptor for every terminal connection: the event loop waits on a
    // handful of descriptors however many terminals are connected, and a key
    // costs the same with 32 terminals as with one.
    if (epoll_ >= 0) {
        aviso_ = new QSocketNotifier(epoll_, QSocketNotifier::Read, this);
        connect(aviso_, &QSocketNotifier::activated, this, &ConexoesQt::terminaisProntos);
    }
}

ConexoesQt::~ConexoesQt() {
    encerra();
    if (epoll_ >= 0) ::close(epoll_);
}

void ConexoesQt::encerra() {
    if (encerrado_) return;
    encerrado_ = true;
    for (int n = 1; n <= kMaxIndice; ++n) solta(n);
    if (aviso_ != nullptr) aviso_->setEnabled(false);
}

ResultadoSocket ConexoesQt::assume(int n, int descritor, std::int64_t pedido, std::string remoto) {
    solta(n);
    Soquete& s = soquetes_[n];
    s.descritor = descritor;
    s.falhou = false;
    s.pedido = pedido;
    s.remoto = std::move(remoto);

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

void ConexoesQt::zera(int n) {
    if (!indiceValido(n)) return;
    solta(n);
    soquetes_[n] = Soquete{};
    fechadoEm_[n] = ++fechamentos_;  // closed from the start
}

std::string ConexoesQt::remoto(int n) const {
    if (!indiceValido(n)) return {};
    return soquetes_[n].remoto;
}

std::string ConexoesQt::leDados(int n) {
    if (!indiceValido(n) || soquetes_[n].descritor < 0) return {};
    Soquete& s = soquetes_[n];
    const std::size_t tamanho = std::min(porLer(n), kFatiaEntrada);
    std::string dados = s.entrada.substr(s.lidos, tamanho);
    s.lidos += tamanho;
    if (porLer(n) > 0) {
        // The rest in a later round, also when the core read outside a
        // notification (a terminal whose pace held it back, on the tick).
        agendaVez(n);
        return dados;
    }
    s.entrada.clear();
    s.lidos = 0;
    // All read: room again for what waits in the system's buffer.
    if (!s.falhou && !s.lendo) {
        s.lendo = true;
        aplicaInteresse(n);
    }
    return dados;
}

// What the handlers send is gathered per connection and written once when the
// notification that caused it has been handled (see despacha): one write per
// connection however many sends, and the echo of a key leaves before the loop
// polls again. Sends made outside a notification, for instance on the timer's
// tick, are written once control is back in the event loop. What the system
// does not take at once waits, in order, for the write notifier.
void ConexoesQt::envia(int n, std::string_view texto) {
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

void ConexoesQt::descarregaTodos() {
    // Only the sockets something was sent to, in the order of their indices.
    for (std::uint64_t resta = std::exchange(comPendente_, 0); resta != 0; resta &= resta - 1) {
        const int n = std::countr_zero(resta);
        if (!soquetes_[n].pendente.empty()) descarrega(n);
    }
}

void ConexoesQt::descarrega(int n, bool relata) {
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

void ConexoesQt::falhaEscrita(int n, int erro) {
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

bool ConexoesQt::conectado(int n) const {
    return indiceValido(n) && soquetes_[n].descritor >= 0 && !soquetes_[n].falhou;
}

std::uint64_t ConexoesQt::fechadoEm(int n) const {
    if (!indiceValido(n) || soquetes_[n].descritor >= 0) return 0;
    return fechadoEm_[n];
}

qint64 ConexoesQt::porEnviar(int n) const {
    if (!indiceValido(n) || soquetes_[n].descritor < 0) return 0;
    return static_cast<qint64>(soquetes_[n].saida.size()) +
           static_cast<qint64>(soquetes_[n].pendente.size());
}

void ConexoesQt::aoPoderLer(int n, std::int64_t pedido) {
    if (!atual(n, pedido) || soquetes_[n].falhou) return;
    Soquete& s = soquetes_[n];
    if (porLer(n) >= kLimiteEntrada) {
        // Full: the rest waits in the system's buffer until the core has read
        // all that is kept.
        s.lendo = false;
        aplicaInteresse(n);
        return;
    }
    // What the core has read makes room.
    s.entrada.erase(0, s.lidos);
    s.lidos = 0;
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

void ConexoesQt::aoPoderEscrever(int n, std::int64_t pedido) {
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

void ConexoesQt::aoLer(int n, std::int64_t pedido) {
    if (!atual(n, pedido) || soquetes_[n].falhou || porLer(n) == 0) return;
    // Its turn comes in the next round, after the other terminals' slices.
    if ((naVez_ & (std::uint64_t{1} << n)) != 0) return;
    // Output still backed up: the input waits, and the write notifier brings it back.
    if (porEnviar(n) > kLimiteSaida) return;
    if (!aoChegarDados) return;
    const std::size_t antes = porLer(n);
    despacha([&] { aoChegarDados(n); });
    // The rest in the next round. A core that read nothing leaves the input
    // for the next arrival rather than being asked again and again.
    if (atual(n, pedido) && !soquetes_[n].falhou && porLer(n) > 0 && porLer(n) < antes) {
        agendaVez(n);
    }
}

void ConexoesQt::agendaVez(int n) {
    naVez_ |= std::uint64_t{1} << n;
    if (rodadaAgendada_) return;
    rodadaAgendada_ = true;
    // Queued, so that the event loop reads what arrived meanwhile first.
    QMetaObject::invokeMethod(this, [this] { rodada(); }, Qt::QueuedConnection);
}

void ConexoesQt::rodada() {
    rodadaAgendada_ = false;
    // Keys that came in during the last round are read and answered first:
    // a terminal waits for at most the slice that was being handled when its
    // key came, however the event loop orders its sources.
    terminaisProntos();
    // The sockets waiting when the round begins, in the order of their
    // indices; one closed or replaced meanwhile has left the set (solta).
    // Before each slice, keys that came in meanwhile are read and answered:
    // a terminal that had no input waiting goes before the next slice of one
    // that still has some, so it waits for one slice at most, however many
    // terminals are pasting.
    bool primeira = true;
    for (std::uint64_t resta = naVez_; resta != 0 && !encerrado_; resta &= resta - 1) {
        const int n = std::countr_zero(resta);
        const std::uint64_t bit = std::uint64_t{1} << n;
        if ((naVez_ & bit) == 0) continue;
        if (!std::exchange(primeira, false)) terminaisProntos();
        if ((naVez_ & bit) == 0 || encerrado_) continue;
        naVez_ &= ~bit;
        aoLer(n, soquetes_[n].pedido);
    }
}

// The end of a connection: a terminal that closed its end in order leaves its
// connection in CLOSE_WAIT (closed silently, nothing reported); one whose
// connection was reset is CLOSED (reported as an error: the connection with
// the terminal fell); any other failure is reported with Qt's text for it.
void ConexoesQt::aoFalhar(int n, std::int64_t pedido, std::int32_t numero, int erro) {
    if (!atual(n, pedido)) return;
    Soquete& s = soquetes_[n];
    s.falhou = true;
    if (numero == static_cast<std::int32_t>(QAbstractSocket::RemoteHostClosedError)) {
        if (fechadoEmOrdem(s.descritor)) {
            // The terminal ended the connection in order: not a failure.
            solta(n);
            return;
        }
        if (aoErro) despacha([&] { aoErro(n, numero, std::string(mensagens::kConexaoCaiu)); });
    } else if (aoErro) {
        const std::string descricao = errosSocket::falhaConexao(erro);
        despacha([&] { aoErro(n, numero, descricao); });
    }
    // Whatever the handler did, the connection is finished on this side.
    if (atual(n, pedido)) solta(n);
}

void ConexoesQt::solta(int n) {
    if (!indiceValido(n)) return;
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
        // Every end of a connection passes here: a close asked by the core,
        // a failure, and the peer's own orderly close.
        fechadoEm_[n] = ++fechamentos_;
    }
    s.descritor = -1;
    s.falhou = false;
    s.pedido = 0;
    s.lendo = false;
    s.escrevendo = false;
    s.eventos = 0;
    // Input the core has not read goes with the connection: the next one on
    // this socket starts with its own bytes only.
    s.entrada.clear();
    s.lidos = 0;
    naVez_ &= ~(std::uint64_t{1} << n);
    s.saida.clear();
    s.pendente.clear();
}

void ConexoesQt::aplicaInteresse(int n) {
    Soquete& s = soquetes_[n];
    const std::uint32_t eventos =
        s.descritor < 0 ? 0u : (s.lendo ? EPOLLIN : 0u) | (s.escrevendo ? EPOLLOUT : 0u);
    if (eventos == s.eventos || epoll_ < 0) return;
    epoll_event e{};
    e.events = eventos;
    // The index and the connection's identifier: an event still waiting for a
    // connection that has been replaced is recognised.
    e.data.u64 = (static_cast<std::uint64_t>(s.pedido) << 8) | static_cast<std::uint64_t>(n);
    // Without interest the descriptor leaves the set: epoll would report its
    // errors and hang-ups even then, over and over while nobody reads it.
    const int operacao =
        eventos == 0 ? EPOLL_CTL_DEL : (s.eventos == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD);
    if (controle_(epoll_, operacao, s.descritor, eventos == 0 ? nullptr : &e) != 0) {
        // The system will not watch the connection as it must (out of memory,
        // or the user's limit of watched descriptors): its keys would never be
        // read, or its output never leave. It fails as a failed write does:
        // an error entry, and the connection closed. A failure while it is
        // already failing is left to the close, which takes it off the set.
        if (!s.falhou) falhaEscrita(n, errno);
        return;
    }
    s.eventos = eventos;
}

void ConexoesQt::terminaisProntos() {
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
