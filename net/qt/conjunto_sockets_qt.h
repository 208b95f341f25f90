#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "interfaces/conjunto_sockets.h"
#include "net/qt/conexoes_qt.h"
#include "net/qt/escuta_qt.h"

/// The socket set `Server` on Qt: index 0 is the listener (EscutaQt, every
/// IPv4 address), indices 1 to 32 are the terminal connections (ConexoesQt,
/// one epoll descriptor for all). Notifications become the three callbacks
/// below, on the window's thread, one at a time; what a callback sends is
/// written when it returns, one write per connection. A long block comes as
/// data arrivals of at most ConexoesQt::kFatiaEntrada bytes each, the
/// terminals with input taking turns.
class ConjuntoSocketsQt : public QObject, public ConjuntoSockets {
    Q_OBJECT

public:
    static constexpr int kMaxIndice = ConexoesQt::kMaxIndice;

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
    std::uint64_t fechadoEm(int n) override;
    bool escutando(int n) override;
    void retomaAceite(int n) override;

    /// Bytes queued on the connection of socket n that the system has not
    /// taken yet; 0 without a connection.
    qint64 porEnviar(int n) const;
    /// What changes the terminals' epoll set from now on (epoll_ctl until
    /// then), for tests that make the system refuse to watch a connection.
    void defineControleEpoll(ConexoesQt::ControleEpoll controle) {
        conexoes_.defineControleEpoll(std::move(controle));
    }

private:
    EscutaQt escuta_;
    ConexoesQt conexoes_;
    bool encerrado_ = false;
};
