#pragma once

#include <QObject>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "interfaces/conjunto_sockets.h"
#include "net/qt/telnet_passivo.h"

class QSocketNotifier;
struct epoll_event;

/// The socket set's terminal connections, indices 1 to 32: each is the
/// descriptor an accept gave, and all of them are watched through one epoll
/// descriptor, which the event loop sees as a single descriptor however many
/// terminals are connected. A key is one notification, one read of whatever
/// arrived (no size query first) and, when the handler has answered, one
/// write. A long block is handed to the core a slice at a time, the
/// terminals with input taking turns, one slice each per round, with the
/// event loop run between two rounds.
class ConexoesQt : public QObject {
public:
    static constexpr int kMaxIndice = 32;
    /// Bytes of a terminal's input handed to the core in one notification.
    static constexpr std::size_t kFatiaEntrada = 64;
    static bool indiceValido(int n) { return n >= 1 && n <= kMaxIndice; }

    /// Changes what an epoll set watches, with epoll_ctl's arguments and result.
    using ControleEpoll =
        std::function<int(int epoll, int operacao, int descritor, epoll_event* evento)>;

    explicit ConexoesQt(QObject* parent = nullptr);
    ~ConexoesQt() override;
    ConexoesQt(const ConexoesQt&) = delete;
    ConexoesQt& operator=(const ConexoesQt&) = delete;

    /// Data arrived on connection n.
    std::function<void(int n)> aoChegarDados;
    /// Connection n failed: a number and a Windows-1252 description.
    std::function<void(int n, std::int32_t numero, const std::string& descricao)> aoErro;

    /// Connection `pedido`, the descriptor an accept gave with the peer's
    /// address `remoto`, becomes that of socket n, which lets go of any it had.
    ResultadoSocket assume(int n, int descritor, std::int64_t pedido, std::string remoto);
    /// Socket n lets go of its connection, if any: what fits in the system's
    /// buffer still goes out, no more notifications, the descriptor closed.
    void solta(int n);
    /// Socket n closed, and its last peer forgotten.
    void zera(int n);
    /// Dotted address of socket n's last accepted peer, also once closed.
    std::string remoto(int n) const;
    /// The oldest slice (at most kFatiaEntrada bytes) of what arrived on
    /// socket n and was not read yet; the rest is notified again in the next
    /// round.
    std::string leDados(int n);
    /// Queues `texto` for socket n's connection; nothing without one.
    void envia(int n, std::string_view texto);
    /// True while socket n has a connection that has not failed.
    bool conectado(int n) const;
    /// When socket n last let go of a connection (see
    /// ConjuntoSockets::fechadoEm); 0 while it holds one.
    std::uint64_t fechadoEm(int n) const;
    /// Bytes queued on the connection of socket n that the system has not
    /// taken yet; 0 without a connection.
    qint64 porEnviar(int n) const;
    /// Closes every connection; nothing is watched or reported afterwards.
    void encerra();
    /// What changes the epoll set from now on, epoll_ctl itself until then:
    /// the seam through which a test sees the system refuse to watch a
    /// connection.
    void defineControleEpoll(ControleEpoll controle) { controle_ = std::move(controle); }

    /// Runs a handler (the callbacks above run through it, and the listener's
    /// too); when the outermost one returns, what it sent is written.
    template <class F>
    void despacha(F&& chamada) {
        ++profundidade_;
        chamada();
        if (--profundidade_ == 0) descarregaTodos();
    }

private:
    /// One terminal socket: the live connection, if any, and what outlives it.
    struct Soquete {
        int descritor = -1;         ///< the connection; -1 without one
        bool falhou = false;        ///< failed; the failure is reported on the next round
        std::int64_t pedido = 0;    ///< identifier of the connection it holds
        std::string remoto;         ///< dotted address of the last accepted peer
        std::string entrada;        ///< arrived; from `lidos` on not read by the core yet
        std::size_t lidos = 0;      ///< bytes at the front of `entrada` the core has read
        std::string saida;          ///< written, not taken by the system yet
        std::string pendente;       ///< sent by the handler running now
        bool lendo = false;         ///< wants to know when it can be read
        bool escrevendo = false;    ///< wants to know when it can be written
        std::uint32_t eventos = 0;  ///< what the epoll set watches of it now
        TelnetPassivo telnet;       ///< the connection's telnet, if it speaks it
    };

    /// Whether socket n still holds connection `pedido`.
    bool atual(int n, std::int64_t pedido) const {
        return soquetes_[n].descritor >= 0 && soquetes_[n].pedido == pedido;
    }
    /// Makes sure what was queued for socket n is written: at the end of the
    /// handler running now, or once control is back in the event loop.
    void agendaDescarga(int n);
    /// Brings the epoll set in line with what socket n wants to know.
    void aplicaInteresse(int n);
    /// The epoll set has ready terminals: each is read or written.
    void terminaisProntos();
    void aoPoderLer(int n, std::int64_t pedido);
    void aoPoderEscrever(int n, std::int64_t pedido);
    /// Bytes that arrived on socket n and that the core has not read yet.
    std::size_t porLer(int n) const { return soquetes_[n].entrada.size() - soquetes_[n].lidos; }
    /// Hands a slice of what arrived to the core, unless too much output is
    /// queued or the socket waits for its turn in the next round; what is
    /// left waits for that round.
    void aoLer(int n, std::int64_t pedido);
    /// Socket n has input left: it takes its turn in the next round.
    void agendaVez(int n);
    /// One round: each socket waiting for its turn gets one slice.
    void rodada();
    /// The end of connection `pedido` of socket n: `numero` is the error number
    /// reported, `errno` value `erro` its cause.
    void aoFalhar(int n, std::int64_t pedido, std::int32_t numero, int erro);
    /// A write failed: the socket is unusable at once, the failure reported
    /// once control is back in the event loop.
    void falhaEscrita(int n, int erro);
    /// Writes what was sent to socket n since its last write, after what is
    /// still queued; a failure is reported only when `relata`.
    void descarrega(int n, bool relata = true);
    void descarregaTodos();

    /// The terminal connections' readiness, one descriptor for all of them.
    int epoll_ = -1;
    ControleEpoll controle_;
    QSocketNotifier* aviso_ = nullptr;
    std::array<Soquete, kMaxIndice + 1> soquetes_{};
    bool encerrado_ = false;
    std::string bufferLeitura_;      ///< the bytes of one read
    int profundidade_ = 0;           ///< handlers running now, one inside another
    bool descargaAgendada_ = false;  ///< a write of sends made outside handlers is due
    std::uint64_t comPendente_ = 0;  ///< bit n: socket n may hold sends not written yet
    std::uint64_t naVez_ = 0;        ///< bit n: socket n waits for its turn in the next round
    bool rodadaAgendada_ = false;    ///< the next round is queued in the event loop
    static_assert(kMaxIndice < 64, "one bit per socket in comPendente_ and naVez_");
    /// Per socket, the stamp of its last connection's end.
    std::array<std::uint64_t, kMaxIndice + 1> fechadoEm_{};
    /// The last stamp given to a connection's end.
    std::uint64_t fechamentos_ = 0;
};
