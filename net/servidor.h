#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/arquivos.h"
#include "interfaces/conjunto_sockets.h"
#include "interfaces/janela.h"
#include "net/limite_entradas.h"
#include "sale/dialogo.h"
#include "sale/guarda_operador.h"
#include "terminal/terminais.h"

/// The connection server: start and stop, accept with slot reuse by address
/// (and, once all 32 slots are handed out, the slot of the connection closed
/// longest ago for a new address), data arrival fed to the dialogue a
/// character at a time, socket errors into the log. Its entry points are the
/// window's and the sockets' notifications.
class ServidorConexoes {
public:
    /// Error entries of terminal connections that one address logs before
    /// the one a minute.
    static constexpr std::uint32_t kErrosLivres = 3;

    ServidorConexoes(TabelaTerminais& tabela, ConjuntoSockets& sockets, PainelConexoes& painel,
                     LogJanela& log, DialogoVenda& dialogo, GuardaOperador& guarda,
                     ArquivosDados& arquivos)
        : tabela_(tabela),
          sockets_(sockets),
          painel_(painel),
          log_(log),
          dialogo_(dialogo),
          guarda_(guarda),
          arquivos_(arquivos) {}

    /// Click on `btIniciar`: start listening on "Inicia", stop on "Termina".
    void btIniciar_Click();
    /// Connection request on socket i with the platform's request identifier.
    void Server_ConnectionRequest(std::int16_t i, std::int64_t pedido);
    /// Data arrival on socket i.
    void Server_DataArrival(std::int16_t i);
    /// Error on socket i: logged within the bound of `errosTerminais_`, then
    /// the socket is closed. On the listener an accept that failed is logged
    /// once and listening goes on; only a lost listener stops, as "Termina"
    /// does.
    void Server_Error(std::int16_t i, std::int32_t numero, std::string_view descricao);
    /// The window's one-second tick, after the scale's: counts the minute of the
    /// bounds on refusal and error entries, retries a failed accept, and counts
    /// down the waits of addresses that typed wrong operator codes.
    void Timer1_Timer();

private:
    /// Feeds `dados` to the dialogue of terminal i a character at a time, then
    /// the idle tick.
    void alimenta(std::int16_t i, std::string_view dados);
    void registraErro(std::int32_t conexao, std::int32_t numero, std::string_view descricao);
    /// The error entry of terminal connection `conexao`, whose peer is
    /// `endereco`, within the bound of `errosTerminais_`.
    void registraErroTerminal(std::int32_t conexao, const std::string& endereco,
                              std::int32_t numero, std::string_view descricao);
    /// With every slot handed out, the slot whose connection ended longest ago
    /// (the lowest of equals); 0 while all 32 connections are open.
    std::int32_t slotFechadoHaMaisTempo();
    /// Stop: caption "Inicia", list emptied, every socket closed.
    void para();
    /// An error on the listener: a failed accept or the listener lost.
    void erroNaEscuta(std::int32_t numero, std::string_view descricao);
    /// Turns away a request while all 32 connections are open; logs it within
    /// the bound of `recusas_`.
    void recusaConexao(std::int64_t pedido, const std::string& endereco);

    TabelaTerminais& tabela_;
    ConjuntoSockets& sockets_;
    PainelConexoes& painel_;
    LogJanela& log_;
    DialogoVenda& dialogo_;
    GuardaOperador& guarda_;
    ArquivosDados& arquivos_;
    /// An accept failed and no terminal has been accepted since: the failure
    /// is logged once, however often the retries fail.
    bool aceiteFalhando_ = false;
    /// Refusals logged: one an address, then one a minute with the count.
    LimiteEntradas recusas_{1};
    /// Error entries of terminal connections logged per address: a peer that
    /// connects and resets over and over would add one each time.
    LimiteEntradas errosTerminais_{kErrosLivres};
};
