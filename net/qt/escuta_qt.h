#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "interfaces/conjunto_sockets.h"

class QSocketNotifier;
class QTcpServer;

/// The socket set's listener (its socket 0): a QTcpServer on every IPv4
/// address whose connection requests the set takes off it itself, with accept
/// on its own notifier. QTcpServer would retry an accept that fails for want
/// of file descriptors at full speed and report nothing; here such a failure
/// is reported once and no more requests are taken until `retoma`.
class EscutaQt : public QObject {
public:
    /// A connection request that is not accepted or refused yet.
    struct Pedido {
        int descritor = -1;
        std::string endereco;  ///< dotted address of the requester
    };

    explicit EscutaQt(QObject* parent = nullptr);
    ~EscutaQt() override;
    EscutaQt(const EscutaQt&) = delete;
    EscutaQt& operator=(const EscutaQt&) = delete;

    /// A connection request came in with identifier `pedido`; one that is
    /// neither taken nor refused when this returns is closed.
    std::function<void(std::int64_t pedido)> aoPedir;
    /// An accept failed on the listener: its number and description.
    std::function<void(std::int32_t numero, const std::string& descricao)> aoFalharAceite;

    /// The port `escuta` listens on.
    void definePorta(std::int32_t porta) { porta_ = porta; }
    /// Starts listening on the port, every IPv4 address.
    ResultadoSocket escuta();
    /// Stops listening; the requests not handled yet stay as they are.
    void fecha();
    /// Stops listening and closes every request not handled yet.
    void encerra();
    /// True while the listener's descriptor listens, also after a failed accept.
    bool escutando() const;
    /// Takes up again the requests that a failed accept left waiting.
    void retoma();
    /// Port it listens on (useful when it was given port 0); 0 when it does not.
    quint16 portaEscuta() const;

    /// The requester's address of the request being handled, the latest one.
    const std::string& enderecoPedido() const { return enderecoPedido_; }
    /// Whether request `pedido` still waits to be accepted or refused.
    bool espera(std::int64_t pedido) const { return pendentes_.count(pedido) != 0; }
    /// Takes request `pedido` off the waiting ones; its descriptor is the
    /// caller's from then on. Nothing when it does not wait.
    std::optional<Pedido> toma(std::int64_t pedido);
    /// Refuses request `pedido`: its connection is closed at once.
    void recusa(std::int64_t pedido);

private:
    /// Takes the waiting requests off the listener, each a connection request.
    void novasConexoes();
    /// Drops the listener's read notifier.
    void paraAvisos();

    QTcpServer* servidor_;
    /// Readiness of the listener's descriptor; off after a failed accept.
    QSocketNotifier* aviso_ = nullptr;
    std::int32_t porta_ = 0;
    std::string enderecoPedido_;
    std::int64_t ultimoPedido_ = 0;
    std::map<std::int64_t, Pedido> pendentes_;
};
