/*
 * Joins a listener and the terminals' connections behind one set of numbered sockets: index 0 is
 * served by escuta_, the terminals by conexoes_. A request reported by escuta_ reaches
 * aoPedirConexao, whose handler may call accept to move the descriptor from escuta_ to conexoes_;
 * arrivals and errors from there come back through the other two callbacks. Once encerra has run,
 * encerrado_ keeps listen and retomaAceite from starting the listener again.
 */
#include "net/qt/conjunto_sockets_qt.h"

#include <QAbstractSocket>
#include <optional>
#include <utility>

#include "common/mensagens.h"

ConjuntoSocketsQt::ConjuntoSocketsQt(QObject* parent) : QObject(parent) {
    // The listener's notifications are handlers like the connections' ones:
    // what they send is written when they return.
    escuta_.aoPedir = [this](std::int64_t pedido) {
        if (aoPedirConexao) conexoes_.despacha([&] { aoPedirConexao(0, pedido); });
    };
    escuta_.aoFalharAceite = [this](std::int32_t numero, const std::string& descricao) {
        if (aoErro) conexoes_.despacha([&] { aoErro(0, numero, descricao); });
    };
    conexoes_.aoChegarDados = [this](int n) {
        if (aoChegarDados) aoChegarDados(static_cast<std::int16_t>(n));
    };
    conexoes_.aoErro = [this](int n, std::int32_t numero, const std::string& descricao) {
        if (aoErro) aoErro(static_cast<std::int16_t>(n), numero, descricao);
    };
}

ConjuntoSocketsQt::~ConjuntoSocketsQt() { encerra(); }

// The callbacks are dropped before the encerrado_ test, so a repeated call, such as the
// destructor's after an explicit one, also clears any assigned in between.
void ConjuntoSocketsQt::encerra() {
    aoPedirConexao = nullptr;
    aoChegarDados = nullptr;
    aoErro = nullptr;
    if (encerrado_) return;
    encerrado_ = true;
    escuta_.encerra();
    conexoes_.encerra();
}

quint16 ConjuntoSocketsQt::portaEscuta() const { return escuta_.portaEscuta(); }

void ConjuntoSocketsQt::defineLocalPort(int n, std::int32_t porta) {
    // A terminal socket takes its local port from the accepted connection.
    if (n == 0) escuta_.definePorta(porta);
}

ResultadoSocket ConjuntoSocketsQt::listen(int n) {
    if (n != 0 || encerrado_) {
        return {false, static_cast<std::int32_t>(QAbstractSocket::UnsupportedSocketOperationError),
                std::string(mensagens::kSoConexao0Escuta)};
    }
    return escuta_.escuta();
}

ResultadoSocket ConjuntoSocketsQt::accept(int n, std::int64_t pedido) {
    // Both checks come before toma, so a failed accept leaves the request in escuta_, which still
    // owns the descriptor and closes it when the aoPedir handler returns.
    if (!escuta_.espera(pedido)) {
        return {false, static_cast<std::int32_t>(QAbstractSocket::OperationError),
                mensagens::pedidoSumiu(pedido)};
    }
    if (!ConexoesQt::indiceValido(n)) {
        return {false, static_cast<std::int32_t>(QAbstractSocket::OperationError),
                mensagens::naoETerminal(n)};
    }
    // espera has just found this request, so the optional holds a value. From here the descriptor
    // is no longer escuta_'s, and a later recusa of the same request finds nothing to close.
    EscutaQt::Pedido p = *escuta_.toma(pedido);
    return conexoes_.assume(n, p.descritor, pedido, std::move(p.endereco));
}

void ConjuntoSocketsQt::recusa(std::int64_t pedido) { escuta_.recusa(pedido); }

std::string ConjuntoSocketsQt::remoteHostIP(int n) {
    return n == 0 ? escuta_.enderecoPedido() : conexoes_.remoto(n);
}

void ConjuntoSocketsQt::close(int n) {
    if (n == 0) {
        // Requests still pending survive this, so a handler can close socket 0 and then accept the
        // one it was given.
        escuta_.fecha();
        return;
    }
    conexoes_.solta(n);
}

void ConjuntoSocketsQt::cria(int n) { conexoes_.zera(n); }

void ConjuntoSocketsQt::destroi(int n) { conexoes_.zera(n); }

std::string ConjuntoSocketsQt::leDados(int n) { return conexoes_.leDados(n); }

void ConjuntoSocketsQt::envia(int n, std::string_view texto) { conexoes_.envia(n, texto); }

bool ConjuntoSocketsQt::conectado(int n) { return conexoes_.conectado(n); }

std::uint64_t ConjuntoSocketsQt::fechadoEm(int n) { return conexoes_.fechadoEm(n); }

bool ConjuntoSocketsQt::escutando(int n) { return n == 0 && escuta_.escutando(); }

void ConjuntoSocketsQt::retomaAceite(int n) {
    if (n == 0 && !encerrado_) escuta_.retoma();
}

qint64 ConjuntoSocketsQt::porEnviar(int n) const { return conexoes_.porEnviar(n); }
