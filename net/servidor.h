#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interfaces/conjunto_sockets.h"
#include "interfaces/janela.h"
#include "net/recusas.h"
#include "sale/dialogo.h"
#include "sale/guarda_operador.h"
#include "terminal/terminais.h"

/// The connection server: start and stop, accept with slot reuse by address,
/// data arrival fed to the dialogue a character at a time, socket errors into
/// the log. Its entry points are the window's and the sockets' notifications.
class ServidorConexoes {
public:
    ServidorConexoes(TabelaTerminais& tabela, ConjuntoSockets& sockets, PainelConexoes& painel,
                     LogJanela& log, DialogoVenda& dialogo, GuardaOperador& guarda)
        : tabela_(tabela),
          sockets_(sockets),
          painel_(painel),
          log_(log),
          dialogo_(dialogo),
          guarda_(guarda) {}

    /// Click on `btIniciar`: start listening on "Inicia", stop on "Termina".
    void btIniciar_Click();
    /// Connection request on socket i with the platform's request identifier.
    void Server_ConnectionRequest(std::int16_t i, std::int64_t pedido);
    /// Data arrival on socket i.
    void Server_DataArrival(std::int16_t i);
    /// Error on socket i: logged, then the socket is closed. On the listener
    /// an accept that failed is logged once and listening goes on; only a lost
    /// listener stops, as "Termina" does.
    void Server_Error(std::int16_t i, std::int32_t numero, std::string_view descricao);
    /// The window's one-second tick, after the scale's: counts the minute of the
    /// refusal log's bound, retries a failed accept, and counts down the waits
    /// of addresses that typed wrong operator codes.
    void Timer1_Timer();

private:
    /// Feeds `dados` to the dialogue of terminal i a character at a time, then
    /// the idle tick.
    void alimenta(std::int16_t i, std::string_view dados);
    void registraErro(std::int32_t conexao, std::int32_t numero, std::string_view descricao);
    /// Stop: caption "Inicia", list emptied, every socket closed.
    void para();
    /// An error on the listener: a failed accept or the listener lost.
    void erroNaEscuta(std::int32_t numero, std::string_view descricao);
    /// Turns away a request while every slot is taken; logs it within the
    /// bound of `recusas_`.
    void recusaConexao(std::int64_t pedido, const std::string& endereco);

    TabelaTerminais& tabela_;
    ConjuntoSockets& sockets_;
    PainelConexoes& painel_;
    LogJanela& log_;
    DialogoVenda& dialogo_;
    GuardaOperador& guarda_;
    /// An accept failed and no terminal has been accepted since: the failure
    /// is logged once, however often the retries fail.
    bool aceiteFalhando_ = false;
    RecusasRecentes recusas_;
};
