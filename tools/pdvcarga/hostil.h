#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pdvcarga/terminal_sem_espera.h"

namespace ferramentas::pdvcarga {

/// How a flood's terminal ended.
enum class FimEnxurrada : std::uint8_t {
    Aberta,          ///< not yet
    Respondida,      ///< the lookup flood: every lookup answered
    FechouAposEtx,   ///< the scale flood: "VENDA FINALIZADA" after the ETX
    FechouAntesEtx,  ///< "VENDA FINALIZADA" before the ETX was sent
    FechouRepetida,  ///< closed on a fresh answer, after the host asked the scale again
    HostFechou,      ///< the host closed the connection
    SemResposta,     ///< the host took no byte, or answered nothing, within the stall time
    Divergente,      ///< an answer other than the dialogue's
    Encerrada,       ///< ended by the run's time bound
};

/// What the host did to a hostile run.
struct ResumoHostil {
    // Connections of the hostile side that were to get the operator prompt
    // (places, resets): how each ended.
    std::uint64_t conexoes = 0;        ///< connections the mode made (and ended)
    std::uint64_t tomadas = 0;         ///< got "OPERADOR: " whole
    std::uint64_t recusadas = 0;       ///< closed by the host before a byte
    std::uint64_t semResposta = 0;     ///< nothing within the stall time
    std::uint64_t divergentes = 0;     ///< other bytes, or cut off
    std::uint64_t conexoesFalhas = 0;  ///< connection attempts that failed (and were retried)

    /// The address that must get in once the places were taken and given
    /// up, or once the resets are over; how often it tried, and whether it did.
    std::string novoEndereco = {};
    int tentativasNovo = 0;
    bool novoEntrou = false;

    // Lookup flood; its end and the scale flood's is `fimEnxurrada`.
    std::uint64_t buscasEnviadas = 0;
    std::uint64_t buscasRespondidas = 0;
    std::uint64_t coladoresRespondidos = 0;  ///< pasting terminals that got every answer
    double buscasS = 0;                      ///< from the first byte written to the last answer

    // Scale flood.
    std::uint64_t bytesBalanca = 0;           ///< digits written after the STX
    std::uint64_t pedidosDuranteBalanca = 0;  ///< scale requests before the ETX
    std::uint64_t pedidosAposEtx = 0;         ///< scale requests after it
    std::uint64_t outrosBytes = 0;            ///< other bytes the host sent before the sale closed
    FimEnxurrada fimEnxurrada = FimEnxurrada::Aberta;
    double fechamentoS = 0;  ///< from the ETX to "VENDA FINALIZADA"

    // Places held without a login: holders the host closed after they had a
    // place, and how long the known terminal waited for its prompt.
    std::uint64_t tiradosDoLugar = 0;
    bool voltaLogou = false;  ///< the known terminal logged in before the holders came
    double esperaVoltaS = 0;  ///< from its first try to its prompt, or until the end

    // Guessing spread over addresses: the addresses used, the codes
    // answered, the answers not given in time, the codes that logged in.
    std::uint64_t espalhadosUsados = 0;
    std::uint64_t espalhadasRespostas = 0;
    std::uint64_t espalhadasRetidas = 0;
    std::uint64_t espalhadosEncontrados = 0;

    // Sale flood: the sales the counters closed while it ran, and the host's
    // resident memory before and after (0 when not read, and why).
    std::uint64_t vendasEnchente = 0;
    long rssAntesKb = 0;
    long rssDepoisKb = 0;
    std::string semRss = {};

    /// The guessing run's own report and verdict, once it is over.
    std::string textoAdivinhacao = {};
    bool adivinhacaoAprovada = false;

    bool comecou = false;         ///< the hostile side ran (the counters got in first)
    bool terminouNoPrazo = true;  ///< it did all it was told within the duration
    double duracaoS = 0;          ///< from its start to its end
};

/// One hostile peer of a site check, run by the load engine beside the
/// counters that sell: its terminals join the engine's poll round, and the
/// engine tells it the time. It never blocks.
class Ataque {
public:
    virtual ~Ataque() = default;
    /// Starts at `agora`, once every counter beside it is in.
    virtual void comeca(Instante agora) = 0;
    /// Adds its terminals (their sockets and deadlines) to the round.
    virtual void junta(Rodada& rodada) = 0;
    /// Timers: what is due at `agora`.
    virtual void vence(Instante agora) = 0;
    /// True once it has done what it was told, or given up.
    virtual bool acabou() const = 0;
    /// The run's time is over: closes what is still open; `acabou` holds then.
    virtual void encerra(Instante agora) = 0;
    /// Its own words for the progress line; empty when its mode's row tells.
    virtual std::string progresso() const { return {}; }
    /// Once it is over: what it has to add to the run's counts `r`.
    virtual void conclui(ResumoHostil& /*r*/) const {}
};

}  // namespace ferramentas::pdvcarga
