#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/cota_entradas.h"
#include "interfaces/conjunto_sockets.h"
#include "interfaces/janela.h"
#include "sale/tentativas.h"
#include "terminal/terminais.h"

/// The operator login held back against guessing, for the current terminal:
/// the dialogue asks it before it takes a key at the operator prompt and
/// tells it each code it has checked; the connection server's tick asks it
/// which terminals get their prompt back. Counts and waits belong to the
/// terminal's address (`TentativasOperador`); when an address starts to wait,
/// and then at most once a minute while it goes on, the log gets an error
/// entry for its connection saying so, and when an address that has waited
/// then logs in, one more: a guessed code may have been found. When the pool
/// of every address's wrong codes runs empty, the entry says so instead. No
/// code, right or wrong, is ever written.
class GuardaOperador {
public:
    /// Number of the log entry: none of the socket set's numbers, and no
    /// operator code either, so that the entry cannot be read as one.
    static constexpr std::int32_t kCodigoEntrada = -2;

    GuardaOperador(TabelaTerminais& tabela, ConjuntoSockets& sockets, LogJanela& log,
                   CotaEntradas& cota)
        : tabela_(tabela), sockets_(sockets), log_(log), cota_(cota) {}

    /// True when the key in `tecla` is dropped, without echo: the address of
    /// the current terminal waits. An Enter dropped after "NAO ENCONTRADO" is
    /// kept, and brings the prompt back when the wait ends.
    bool segura();
    /// The code just checked on the current terminal is not in the operator
    /// file.
    void codigoErrado();
    /// The code just checked on the current terminal is an operator's: the
    /// count stays, and a login after a wait is logged.
    void codigoCerto();
    /// "Inicia": no address is known to have logged in.
    void inicia() { tentativas_.inicia(); }
    /// Slot n has taken a new connection, which has not logged in yet.
    void conectou(int n);
    /// True when the connection slot n holds has logged in since it was
    /// accepted.
    bool entrouNaConexao(int n) const;
    /// True when `endereco` has logged in on a slot since "Inicia" (see
    /// TentativasOperador::conhecido).
    bool conhecido(const std::string& endereco) const { return tentativas_.conhecido(endereco); }
    /// True when `endereco` has logged in on any slot since "Inicia" (see
    /// TentativasOperador::entrouDesdeInicio).
    bool entrouDesdeInicio(const std::string& endereco) const {
        return tentativas_.entrouDesdeInicio(endereco);
    }
    /// One tick of the one-second timer. Answers the slots, lowest first,
    /// whose wait has just ended while they show "NAO ENCONTRADO" with an
    /// Enter kept: each is to get that Enter now.
    std::vector<int> tique();

    /// The counts, as they stand.
    const TentativasOperador& tentativas() const { return tentativas_; }

private:
    std::string enderecoAtual() { return sockets_.remoteHostIP(tabela_.terminalAtual); }
    /// True when an entry of `endereco` is to be logged as far as the bound
    /// on the sum of entries peers cause goes.
    bool pedeCota(const std::string& endereco);
    /// The addresses of the terminal slots in use.
    std::vector<std::string> enderecosEmUso();

    TabelaTerminais& tabela_;
    ConjuntoSockets& sockets_;
    LogJanela& log_;
    CotaEntradas& cota_;
    TentativasOperador tentativas_;
    /// Per slot: its connection has logged in since it was accepted.
    std::array<bool, TabelaTerminais::kMaxTerminais + 1> entrouNaConexao_{};
};
