#pragma once

// The lines every report of pdvcarga writes alike: the load run's, the
// guessing run's and the hostile run's.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/lib/quadros.h"

namespace ferramentas::pdvcarga {

/// "printing on PORT", or "printing off" without one; "printing not seen"
/// when `naoVista`: the run was to learn it and closed no sale.
std::string textoImpressao(const std::optional<Porta>& impressao, bool naoVista = false);

/// "  host closes     N, failed connection attempts M", without the line's end.
std::string linhaFechamentos(std::uint64_t fechadasPeloHost, std::uint64_t conexoesFalhas);

/// "  mismatches      N, stalls M" (", ran out of time" when the run did
/// not end `noPrazo`), then the messages in words under it, a line each.
std::string linhasDivergencias(std::uint64_t divergencias, std::uint64_t travadas, bool noPrazo,
                               const std::vector<std::string>& mensagens);

}  // namespace ferramentas::pdvcarga
