#pragma once

// The run as its parts see it: what the counters, the refusal flood and the
// hostile modes need of the engine that drives them (the configuration, the
// counters they add to, the sink of the messages in words, the clock, the
// host's address), and nothing of how it drives them. The parts include this,
// never the engine; the engine (`Carga`) is one `ContextoCarga`.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tools/lib/tcp.h"
#include "tools/pdvcarga/config_carga.h"
#include "tools/pdvcarga/hostil.h"
#include "tools/pdvcarga/latencias.h"

namespace ferramentas::pdvcarga {

/// `n` addresses that follow one another from `primeiro` on. False with a
/// message in `erro` when that is no IPv4 address.
bool enderecosSeguidos(const std::string& primeiro, std::size_t n,
                       std::vector<std::string>& enderecos, std::string& erro);

/// The first weighed product among `config.codigos`; empty when there is none.
std::string primeiroPesado(const ConfigCarga& config);

/// The local address of each of `config.terminais` terminals: those of
/// `config.enderecos` first, then addresses that follow
/// `config.primeiroEndereco`. False with a message in `erro` when that is no
/// IPv4 address.
bool enderecosLocais(const ConfigCarga& config, std::vector<std::string>& enderecos,
                     std::string& erro);

/// A closed sale as the terminal saw it.
struct VendaVista {
    int terminal = 0;
    std::string descricao;
    std::string valor;
    std::string quantidade;
};

/// Counts of a run.
struct ResumoCarga {
    std::uint64_t vendas = 0;
    std::uint64_t teclas = 0;
    std::uint64_t resets = 0;
    std::uint64_t fechamentos = 0;
    std::uint64_t silencios = 0;
    std::uint64_t lixos = 0;
    std::uint64_t balancasMudas = 0;
    std::uint64_t reperguntas = 0;  ///< scale requests asked again by the host
    double menorReperguntaS = 0, maiorReperguntaS = 0;
    std::uint64_t fechadasPeloHost = 0;
    /// Host closes and connection-ending faults (resets, closes), per
    /// terminal; index 0 is terminal 1.
    std::vector<std::uint32_t> fechadasPorTerminal = {};
    std::vector<std::uint32_t> falhasPorTerminal = {};
    std::uint64_t conexoesFalhas = 0;  ///< connection attempts that failed (and were retried)
    /// Terminals whose first connection was refused: nothing listens there.
    std::uint64_t conexoesRecusadas = 0;
    std::uint64_t vendasIncertas = 0;  ///< closes cut off by the host mid-answer
    std::uint64_t divergencias = 0;
    std::uint64_t travadas = 0;
    std::uint64_t recusas = 0;           ///< flood connections turned away
    std::uint64_t aceitasIndevidas = 0;  ///< flood connections taken while all terminals were in
    std::uint64_t inundacaoFalhas = 0;
    bool terminouNoPrazo = true;
    std::vector<std::string> mensagens = {};  ///< the first divergences and stalls, in words
    std::vector<VendaVista> vendasVistas = {};
};

/// The host's print setting as a run knows it: told on the command line, or
/// learnt from the first sale a terminal closed (see
/// `ConfigCarga::aprendeImpressao`).
struct ImpressaoDoHost {
    bool conhecida = true;
    std::optional<Porta> porta;
};

/// What a part of a load run (a counter, the refusal flood, a hostile mode)
/// may ask of the engine that runs it.
class ContextoCarga {
public:
    using Instante = std::chrono::steady_clock::time_point;

    virtual ~ContextoCarga() = default;

    // What the run is told, and where the host is.
    virtual const ConfigCarga& config() const = 0;
    virtual const Destino& destino() const = 0;
    /// The host's thousands separator, learnt from the first weight seen.
    virtual std::string& separador() = 0;
    /// The host's print setting, told or learnt.
    virtual ImpressaoDoHost& impressao() = 0;
    /// True for a hostile run.
    virtual bool hostil() const = 0;

    // The counters.
    virtual ResumoCarga& contas() = 0;
    virtual ResumoHostil& contasHostis() = 0;
    /// Time from a flood connection's start to the host's refusal.
    virtual Latencias& temposRecusa() = 0;
    /// Records the answer time `d` of a key sent at `desde` and answered at
    /// `ate`; also among those under attack when the two overlap.
    virtual void anotaResposta(std::chrono::microseconds d, Instante desde, Instante ate) = 0;
    /// Records a divergence or a stall in words (the first few are kept).
    virtual void relata(const std::string& mensagem) = 0;

    // The clock and the run's state.
    virtual Instante agora() const = 0;
    /// True once the run's duration is over, or its hostile side is.
    virtual bool encerrando() const = 0;
    /// Counters with an open session right now.
    virtual int emSessao() const = 0;
    /// The fault dice.
    virtual std::mt19937& sorte() = 0;

protected:
    ContextoCarga() = default;
    ContextoCarga(const ContextoCarga&) = default;
    ContextoCarga& operator=(const ContextoCarga&) = default;
};

}  // namespace ferramentas::pdvcarga
