#pragma once

// What a run of pdvcarga is told: what its command line fills in, apart from
// the engine that runs it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/lib/quadros.h"
#include "tools/pdvcarga/dialogo_esperado.h"

namespace ferramentas::pdvcarga {

/// The messages a run's report keeps in words, at most.
inline constexpr std::size_t kMaxMensagens = 20;

/// What a hostile peer does to the host while counters sell beside it.
enum class ModoHostil : std::uint8_t {
    Nenhum,       ///< a load run: the counters only
    Lugares,      ///< many addresses take a place each and hang up; then a new one must get in
    Resets,       ///< connections reset (RST) as soon as the host answers them, again and again
    Buscas,       ///< a logged-in terminal sends "9999x" over and over in one write
    Balanca,      ///< the scale answers STX, then megabytes of digits, then ETX
    Adivinhacao,  ///< guessers type operator codes (see `Adivinhacao`)
    Colagens,     ///< many logged-in terminals paste "9999x" over and over, each in one write
    Vendas,       ///< the counters beside sell as fast as the host lets them, for a time
    Retencao,     ///< connections hold places without logging in; a known terminal comes back
    Espalhada,    ///< many addresses each type a few operator codes and hang up
};

/// What a hostile run is told. Each mode is bounded in count by its own
/// figure and in time by the run's duration.
struct ConfigHostil {
    ModoHostil modo = ModoHostil::Nenhum;
    /// The first address of the hostile side; the others follow it. The
    /// counters beside it have addresses of their own.
    std::string primeiroEndereco = "127.0.3.1";
    long lugares = 40;      ///< addresses that take a place and hang up
    long resets = 200;      ///< connections reset in all
    long enderecos = 4;     ///< addresses the resets come from, in turn
    long buscasKb = 64;     ///< kilobytes of "9999x" the lookup flood writes
    long coladores = 31;    ///< terminals that paste lookups, `buscasKb` each
    long vendasS = 10;      ///< seconds the sale flood lasts
    long seguradores = 31;  ///< connections that hold a place without logging in
    long espalhados = 200;  ///< addresses that each type a few operator codes and hang up
    /// The host's process, when it runs on this PC: its memory is read from
    /// /proc before and after the sale flood. 0: not known.
    long pidHost = 0;
    long balancaMb = 8;      ///< megabytes of digits between the scale's STX and ETX
    long limiteEcoMs = 200;  ///< the worst answer a counter beside may see
    /// The guessers, for `ModoHostil::Adivinhacao`: how many, and the
    /// addresses given for them before those that follow `primeiroEndereco`.
    int adivinhos = 0;
    std::vector<std::string> enderecosAdivinhos = {};
};

/// Everything a load run is told.
struct ConfigCarga {
    std::string host = "127.0.0.1";
    std::string porta = "1001";
    int terminais = 32;
    /// Local addresses, one per terminal; missing ones follow `primeiroEndereco`.
    std::vector<std::string> enderecos;
    std::string primeiroEndereco = "127.0.0.2";
    /// Closed sales per terminal; with `duracaoMs` above 0, sales go on until then.
    long vendas = 1000;
    long duracaoMs = 0;
    std::string operador = "0001";
    std::vector<std::string> codigos = {"101", "205", "1", "2", "103", "210", "300"};
    std::map<std::string, ProdutoCarga> produtos;
    /// Port the host prints on; none when printing is off in the window.
    std::optional<Porta> impressao;
    /// The print setting is not told: it is learnt from the first sale a
    /// terminal closes (the printed lines that follow "VENDA FINALIZADA", or
    /// none), and every later sale must agree with it.
    bool aprendeImpressao = false;
    std::string peso = "01234";
    /// The host's thousands separator; empty: learnt from the first weight.
    std::string separadorMilhar;
    long atrasoBalancaMs = 20;
    long intervaloTeclasMs = 0;

    // Faults: chances per keystroke (or per weighed item for the scale).
    double chanceReset = 0;
    double chanceFecha = 0;
    double chanceSilencio = 0;
    double chanceLixo = 0;
    double chanceBalancaMuda = 0;
    long silencioMs = 2000;
    long balancaMudaMs = 9000;
    long reconexaoMs = 50;

    long prazoTravaMs = 10000;  ///< no answer for this long is a stall
    long prazoTotalMs = 3600000;
    std::uint32_t semente = 1;

    /// Refusal flood: connections per second from addresses the host does
    /// not know, once every terminal is in; 0 for none.
    double taxaInundacao = 0;
    std::string primeiroInundacao = "127.1.0.1";
    int enderecosInundacao = 16;

    /// Keeps every closed sale in `ResumoCarga::vendas` (for tests).
    bool guardaVendas = false;

    /// Guessing mode (see `Adivinhacao`): the terminals type operator codes
    /// instead of selling, from this code on.
    bool adivinha = false;
    int primeiroCodigo = 0;
    /// A right operator code each guesser types after every
    /// `erradosAntesDoConhecido` wrong ones; none when empty.
    std::string codigoConhecido;
    int erradosAntesDoConhecido = 5;

    /// A hostile mode (see `ConfigHostil`): the terminals above are then the
    /// counters that sell beside it, until it is over.
    ConfigHostil hostil;
};

}  // namespace ferramentas::pdvcarga
