#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/cota_entradas.h"
#include "interfaces/conjunto_sockets.h"
#include "interfaces/janela.h"
#include "net/limite_entradas.h"
#include "net/ritmo_vendas.h"
#include "sale/dialogo.h"
#include "sale/guarda_operador.h"
#include "terminal/terminais.h"

/// The connection server: start and stop, accept with slot reuse by address
/// (and, once all 32 slots are handed out, the slot of the connection closed
/// longest ago for a new address; with all 32 connections open, the slot of
/// the oldest one that has not logged in within a minute for an address that
/// has logged in since "Inicia"), data arrival fed to the dialogue a
/// character at a time, held back while the terminal closes items faster
/// than `RitmoVendas` allows, socket errors into the log. Its entry points are
/// the window's and the sockets' notifications.
class ServidorConexoes {
public:
    /// Error entries of terminal connections that one address logs before
    /// the one a minute.
    static constexpr std::uint32_t kErrosLivres = 3;
    /// Ticks a connection that has not logged in keeps its slot against a
    /// terminal that has logged in since "Inicia": a new terminal gets a
    /// minute to log in.
    static constexpr std::int64_t kTiquesParaEntrar = 60;
    /// Number of the entry for a connection closed to give its slot to such a
    /// terminal: none of the socket set's numbers, nor the guard's.
    static constexpr std::int32_t kCodigoLugarDado = -3;

    ServidorConexoes(TabelaTerminais& tabela, ConjuntoSockets& sockets, PainelConexoes& painel,
                     LogJanela& log, DialogoVenda& dialogo, GuardaOperador& guarda,
                     CotaEntradas& cota)
        : tabela_(tabela),
          sockets_(sockets),
          painel_(painel),
          log_(log),
          dialogo_(dialogo),
          guarda_(guarda),
          cota_(cota) {}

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
    /// bounds on refusal and error entries and of their sum, gives the slots
    /// back items to close (feeding those held back), retries a failed
    /// accept, and counts down the waits of addresses that typed wrong
    /// operator codes.
    void Timer1_Timer();

    /// The items each slot may still close at once.
    const RitmoVendas& ritmo() const { return ritmo_; }

private:
    /// Feeds `dados` to the dialogue of terminal i a character at a time, then
    /// the idle tick. Stops before a step that would close an item the slot
    /// may not close yet: the bytes left (and the idle tick) are kept for a
    /// later tick.
    void alimenta(std::int16_t i, std::string_view dados);
    /// True when the next step of terminal i may run: it closes no item, or
    /// one the slot may close now (taken).
    bool podeSeguir(std::int16_t i);
    /// The ticks' part of the pace of items: each slot held back whose pace
    /// allows again is fed what it kept, then what waits in its socket.
    void retomaRetidos();
    /// With all 32 connections open, for a terminal from `endereco` that has
    /// logged in since "Inicia": the slot of the connection accepted longest
    /// ago among those that have not logged in, once it has had
    /// kTiquesParaEntrar ticks, its connection closed and logged; 0 when
    /// there is none.
    std::int32_t lugarParaConhecido(const std::string& endereco);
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
    /// An accept failed and no terminal has been accepted since: the failure
    /// is logged once, however often the retries fail.
    bool aceiteFalhando_ = false;
    /// Refusals logged: one an address, then one a minute with the count.
    LimiteEntradas recusas_{1};
    /// Error entries of terminal connections logged per address: a peer that
    /// connects and resets over and over would add one each time.
    LimiteEntradas errosTerminais_{kErrosLivres};
    CotaEntradas& cota_;
    RitmoVendas ritmo_;
    /// Ticks since the server was made.
    std::int64_t agora_ = 0;
    /// Per slot, the tick its connection was accepted, and its place among
    /// all accepts (of two accepted in one tick, the first has been
    /// connected longer).
    std::array<std::int64_t, TabelaTerminais::kMaxTerminais + 1> aceitoEm_{};
    std::array<std::uint64_t, TabelaTerminais::kMaxTerminais + 1> ordemAceite_{};
    std::uint64_t aceites_ = 0;
    /// Per slot held back by its pace: the bytes it had not been fed (and the
    /// idle tick after them); none while it is not held back.
    std::array<std::optional<std::string>, TabelaTerminais::kMaxTerminais + 1> retidos_{};
    /// Per slot: input that arrived while it was held back waits in its
    /// socket.
    std::array<bool, TabelaTerminais::kMaxTerminais + 1> adiados_{};
};
