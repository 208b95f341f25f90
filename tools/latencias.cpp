/*
 * Keeps answer times as a histogram, so a quantile is a walk over fixed bins and no single sample
 * is stored.
 */
#include "tools/latencias.h"

#include <algorithm>
#include <cmath>

namespace pdvterm {

void Latencias::anota(std::chrono::microseconds d) {
    const std::int64_t us = std::max<std::int64_t>(0, d.count());
    // 1234 us falls in bin 123; 1 s or more shares the extra last bin, kBins.
    const std::size_t b = std::min<std::size_t>(static_cast<std::size_t>(us / 10), kBins);
    ++bins_[b];
    ++total_;
    maximoUs_ = std::max(maximoUs_, us);
}

double Latencias::quantil(double q) const {
    if (total_ == 0) return 0;
    const auto alvo = static_cast<std::uint64_t>(std::ceil(q * static_cast<double>(total_)));
    std::uint64_t soma = 0;
    for (std::size_t b = 0; b <= kBins; ++b) {
        soma += bins_[b];
        if (soma >= std::max<std::uint64_t>(alvo, 1)) {
            // Bin 123 answers its middle, 1.235 ms; the last bin has no upper edge, so the maximum
            // stands in.
            return b == kBins ? maximoMs() : static_cast<double>(b * 10 + 5) / 1000.0;
        }
    }
    return maximoMs();
}

void Latencias::zera() {
    std::fill(bins_.begin(), bins_.end(), 0);
    total_ = 0;
    maximoUs_ = 0;
}

}  // namespace pdvterm
