#include "tools/pdvcarga/latencias.h"

#include <algorithm>
#include <cmath>

namespace ferramentas::pdvcarga {

void Latencias::anota(std::chrono::microseconds d) {
    const std::int64_t us = std::max<std::int64_t>(1, d.count());
    const auto b = static_cast<std::size_t>(
        std::floor(std::log2(static_cast<double>(us)) * static_cast<double>(kPorOitava)));
    ++bins_[std::min(b, kBins)];
    minimoUs_ = total_ == 0 ? us : std::min(minimoUs_, us);
    maximoUs_ = std::max(maximoUs_, us);
    ++total_;
}

double Latencias::quantilS(double q) const {
    if (total_ == 0) return 0;
    const auto alvo = std::max<std::uint64_t>(
        1, static_cast<std::uint64_t>(std::ceil(q * static_cast<double>(total_))));
    std::uint64_t soma = 0;
    std::size_t b = 0;
    for (; b < kBins; ++b) {
        soma += bins_[b];
        if (soma >= alvo) break;
    }
    // The middle of the bin, on the octave's scale.
    const double us = std::exp2((static_cast<double>(b) + 0.5) / static_cast<double>(kPorOitava));
    return std::clamp(us, static_cast<double>(minimoUs_), static_cast<double>(maximoUs_)) / 1e6;
}

}  // namespace ferramentas::pdvcarga
