#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/conjunto_sockets.h"
#include "net/janela.h"
#include "net/recusas.h"
#include "net/terminais.h"
#include "sale/dialogo.h"

/// The connection server: start and stop, accept with slot reuse by address,
/// data arrival fed to the dialogue a character at a time, socket errors into
/// the log. Its entry points are the window's and the sockets' notifications.
class ServidorConexoes {
public:
    ServidorConexoes(TabelaTerminais& tabela, ConjuntoSockets& sockets, PainelConexoes& painel,
                     LogJanela& log, DialogoVenda& dialogo)
        : tabela_(tabela), sockets_(sockets), painel_(painel), log_(log), dialogo_(dialogo) {}

    /// Click on `btIniciar`: start listening on "Inicia", stop on "Termina".
    void btIniciar_Click();
    /// Connection request on socket i with the platform's request identifier.
    void Server_ConnectionRequest(std::int16_t i, std::int64_t pedido);
    /// Data arrival on socket i.
    void Server_DataArrival(std::int16_t i);
    /// Error on socket i: logged, then the socket is closed.
    void Server_Error(std::int16_t i, std::int32_t numero, std::string_view descricao);
    /// Tick of the window's one-second timer (after the scale wait's).
    void Timer1_Timer();

private:
    void registraErro(std::int32_t conexao, std::int32_t numero, std::string_view descricao);
    /// Turns away a request while every slot is taken; logs it within the
    /// bound of `recusas_`.
    void recusaConexao(std::int64_t pedido, const std::string& endereco);
    /// Counts the minute of the refusal log's bound.
    void contaTempoRecusas();

    TabelaTerminais& tabela_;
    ConjuntoSockets& sockets_;
    PainelConexoes& painel_;
    LogJanela& log_;
    DialogoVenda& dialogo_;
    RecusasRecentes recusas_;
};
