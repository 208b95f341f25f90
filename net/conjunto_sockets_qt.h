#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "net/conjunto_sockets.h"

class QTcpServer;
class QTcpSocket;

/// The socket set `Server` on Qt: index 0 is a QTcpServer listening on every
/// IPv4 address, indices 1 to 32 are terminal connections (QTcpSocket). Qt's
/// notifications are turned into the three callbacks below, on the window's
/// thread, one at a time.
///
/// Qt reports a terminal that closes its end and a terminal whose connection
/// is reset the same way (RemoteHostClosedError), and closes its descriptor.
/// Every accepted connection therefore keeps a duplicate of its descriptor:
/// it holds the TCP connection open after Qt lets go of it, so its state can
/// still be read. A connection the peer closed in order sits in CLOSE_WAIT
/// (closed silently, nothing reported); one that was reset is CLOSED (reported
/// as an error, "Connection reset by peer").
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

    /// Bytes queued on the connection of socket n that the system has not
    /// taken yet; 0 without a connection.
    ///
    /// What the handlers send is gathered per connection and written once when
    /// the notification that caused it has been handled (sends made outside a
    /// notification, for instance on the timer's tick, once control is back in
    /// the event loop): one write per connection, however many sends, and the
    /// echo of a key leaves before the loop polls again. Bytes the system does
    /// not take at once wait in Qt's buffer, and later bytes after them.
    qint64 porEnviar(int n) const;

private:
    /// One terminal socket: the live connection, if any, and what outlives it.
    struct Soquete {
        bool existe = false;
        QPointer<QTcpSocket> conexao;
        std::int64_t pedido = 0;  ///< identifier of the connection it holds
        int duplicata = -1;       ///< duplicate descriptor, see the class comment
        std::string remoto;       ///< dotted address of the last accepted peer
        std::string pendente;     ///< sent by the handler running now, not written yet
    };

    /// A connection request that is not accepted or refused yet.
    struct Pedido {
        QTcpSocket* conexao = nullptr;
        int duplicata = -1;
    };

    static bool indiceValido(int n) { return n >= 1 && n <= kMaxIndice; }
    void novasConexoes();
    void aoLer(int n, std::int64_t pedido);
    void aoFalhar(int n, std::int64_t pedido);
    void aoDesconectar(int n, std::int64_t pedido);
    /// Runs one of the callbacks; when the outermost one returns, what it sent
    /// is written.
    template <class F>
    void despacha(F&& chamada);
    /// Writes what was sent to socket n since its last write: straight to the
    /// system when Qt holds nothing back for it, otherwise after what Qt holds.
    void descarrega(int n);
    void descarregaTodos();

    /// Lets go of the connection of socket n: no more signals from it, the
    /// descriptor closed, the object deleted when control is back in the loop.
    void solta(int n);
    static void liberaConexao(QTcpSocket* conexao, int duplicata);

    QTcpServer* escuta_;
    std::int32_t portaLocal_ = 0;
    std::string enderecoPedido_;
    std::int64_t ultimoPedido_ = 0;
    std::map<std::int64_t, Pedido> pendentes_;
    std::array<Soquete, kMaxIndice + 1> soquetes_{};
    bool encerrado_ = false;
    int profundidade_ = 0;           ///< callbacks running now, one inside another
    bool descargaAgendada_ = false;  ///< a write of sends made outside callbacks is due
};
