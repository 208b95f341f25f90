#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pdvterm {

/// Answer times, in bins of 10 microseconds up to 1 s.
class Latencias {
public:
    void anota(std::chrono::microseconds d);
    /// The q-quantile (0..1) in milliseconds; 0 without samples.
    double quantil(double q) const;
    double maximoMs() const { return static_cast<double>(maximoUs_) / 1000.0; }
    std::uint64_t total() const { return total_; }
    void zera();

private:
    static constexpr std::size_t kBins = 100000;
    std::vector<std::uint32_t> bins_ = std::vector<std::uint32_t>(kBins + 1, 0);
    std::uint64_t total_ = 0;
    std::int64_t maximoUs_ = 0;
};

}  // namespace pdvterm
