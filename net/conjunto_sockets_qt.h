#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "net/conjunto_sockets.h"

class QSocketNotifier;
class QTcpServer;

/// The socket set `Server` on Qt: index 0 is a QTcpServer listening on every
/// IPv4 address, indices 1 to 32 are terminal connections. Notifications are
/// turned into the three callbacks below, on the window's thread, one at a
/// time.
///
/// The set takes the requests off the listener itself (accept on its own
/// notifier): QTcpServer retries an accept that fails for want of file
/// descriptors at full speed and reports nothing. A failed accept is reported
/// as an error on socket 0 and waits for retomaAceite.
///
/// A terminal connection is the descriptor the accept gave, watched in one
/// epoll set for every terminal, which the event loop sees as a single
/// descriptor: a key is one notification, one read of whatever arrived (no
/// size query first) and, when the handler has answered, one write.
///
/// What the handlers send is gathered per connection and written once when the
/// notification that caused it has been handled (sends made outside a
/// notification, for instance on the timer's tick, once control is back in the
/// event loop): one write per connection however many sends, and the echo of a
/// key leaves before the loop polls again. What the system does not take at
/// once waits, in order, for the write notifier.
///
/// A terminal that sends but does not read is held back by TCP flow control
/// instead of by memory: at most `kLimiteEntrada` bytes of its input are kept,
/// and its input waits while more than `kLimiteSaida` bytes are queued for it.
///
/// The end of a connection: a terminal that closed its end in order leaves its
/// connection in CLOSE_WAIT (closed silently, nothing reported); one whose
/// connection was reset is CLOSED (reported as an error: the connection with
/// the terminal fell); any other failure is reported with Qt's text for it.
class ConjuntoSocketsQt : public QObject, public ConjuntoSockets {
    Q_OBJECT

public:
    static constexpr int kMaxIndice = 32;

    explicit ConjuntoSocketsQt(QObject* parent = nullptr);
    ~ConjuntoSocketsQt() override;

    /// Connection request on socket i (always 0) with its identifier.
    std::function<void(std::int16_t i, std::int64_t pedido)> aoPedirConexao;
    /// Data arrival on socket i.
    std::function<void(std::int16_t i)> aoChegarDados;
    /// Error on socket i: a number and a Windows-1252 description.
    std::function<void(std::int16_t i, std::int32_t numero, const std::string& descricao)> aoErro;

    /// Stops listening, drops every callback and closes every connection.
    /// Called when the window goes away; the set does nothing afterwards.
    void encerra();

    /// Port the listener is bound to (useful when it was given port 0); 0 when
    /// it is not listening.
    quint16 portaEscuta() const;

    void defineLocalPort(int n, std::int32_t porta) override;
    ResultadoSocket listen(int n) override;
    ResultadoSocket accept(int n, std::int64_t pedido) override;
    void recusa(std::int64_t pedido) override;
    std::string remoteHostIP(int n) override;
    void close(int n) override;
    void cria(int n) override;
    void destroi(int n) override;
    std::string leDados(int n) override;
    void envia(int n, std::string_view texto) override;
    bool conectado(int n) override;
    bool escutando(int n) override;
    void retomaAceite(int n) override;

    /// Bytes queued on the connection of socket n that the system has not
    /// taken yet; 0 without a connection.
    qint64 porEnviar(int n) const;

private:
    /// One terminal socket: the live connection, if any, and what outlives it.
    struct Soquete {
        bool existe = false;
        int descritor = -1;         ///< the connection; -1 without one
        bool falhou = false;        ///< failed; the failure is reported on the next round
        std::int64_t pedido = 0;    ///< identifier of the connection it holds
        std::string remoto;         ///< dotted address of the last accepted peer
        std::string entrada;        ///< arrived, not read by the core yet
        std::string saida;          ///< written, not taken by the system yet
        std::string pendente;       ///< sent by the handler running now
        bool lendo = false;         ///< wants to know when it can be read
        bool escrevendo = false;    ///< wants to know when it can be written
        std::uint32_t eventos = 0;  ///< what the epoll set watches of it now
    };

    /// A connection request that is not accepted or refused yet.
    struct Pedido {
        int descritor = -1;
        std::string endereco;
    };

    static bool indiceValido(int n) { return n >= 1 && n <= kMaxIndice; }
    /// Whether socket n still holds connection `pedido`.
    bool atual(int n, std::int64_t pedido) const {
        return soquetes_[n].descritor >= 0 && soquetes_[n].pedido == pedido;
    }
    /// Takes the waiting requests off the listener, each a connection request.
    void novasConexoes();
    /// Drops the listener's read notifier.
    void paraAvisos();
    /// Brings the epoll set in line with what socket n wants to know.
    void aplicaInteresse(int n);
    /// The epoll set has ready terminals: each is read or written.
    void terminaisProntos();
    void aoPoderLer(int n, std::int64_t pedido);
    void aoPoderEscrever(int n, std::int64_t pedido);
    /// Hands what arrived to the core, unless too much output is queued.
    void aoLer(int n, std::int64_t pedido);
    /// The end of connection `pedido` of socket n: `numero` is the error number
    /// reported, `errno` value `erro` its cause.
    void aoFalhar(int n, std::int64_t pedido, std::int32_t numero, int erro);
    /// A write failed: the socket is unusable at once, the failure reported
    /// once control is back in the event loop.
    void falhaEscrita(int n, int erro);
    /// Runs one of the callbacks; when the outermost one returns, what it sent
    /// is written.
    template <class F>
    void despacha(F&& chamada);
    /// Writes what was sent to socket n since its last write, after what is
    /// still queued; a failure is reported only when `relata`.
    void descarrega(int n, bool relata = true);
    void descarregaTodos();
    /// Lets go of the connection of socket n: what fits in the system's buffer
    /// still goes out, no more notifications, the descriptor closed.
    void solta(int n);

    QTcpServer* escuta_;
    /// Readiness of the listener's descriptor; off after a failed accept.
    QSocketNotifier* aviso_ = nullptr;
    /// The terminal connections' readiness, one descriptor for all of them.
    int epoll_ = -1;
    QSocketNotifier* avisoTerminais_ = nullptr;
    std::int32_t portaLocal_ = 0;
    std::string enderecoPedido_;
    std::int64_t ultimoPedido_ = 0;
    std::map<std::int64_t, Pedido> pendentes_;
    std::array<Soquete, kMaxIndice + 1> soquetes_{};
    bool encerrado_ = false;
    std::string bufferLeitura_;      ///< the bytes of one read
    int profundidade_ = 0;           ///< callbacks running now, one inside another
    bool descargaAgendada_ = false;  ///< a write of sends made outside callbacks is due
    std::uint64_t comPendente_ = 0;  ///< bit n: socket n may hold sends not written yet
    static_assert(kMaxIndice < 64, "one bit per socket in comPendente_");
};
