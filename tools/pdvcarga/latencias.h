#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace ferramentas::pdvcarga {

/// Seconds as milliseconds, the unit the reports give answer times in.
inline double ms(double segundos) { return segundos * 1000.0; }

/// The length of `d` in seconds.
inline double segundos(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

/// Times from a key to the host's answer, from a fraction of a millisecond
/// (an echo) to minutes (an operator prompt held back after wrong codes): in
/// bins a 32nd of an octave wide (about 2 %), from 1 microsecond up to 2^33
/// microseconds (over two hours; longer ones fall in the last bin). The
/// shortest and longest times are kept exactly.
class Latencias {
public:
    void anota(std::chrono::microseconds d);
    /// The q-quantile (0..1) in seconds, within 2 % and never outside the
    /// shortest and longest time; 0 without samples.
    double quantilS(double q) const;
    double maximoS() const { return static_cast<double>(maximoUs_) / 1e6; }
    std::uint64_t total() const { return total_; }
    void zera() { *this = Latencias(); }

private:
    static constexpr std::size_t kPorOitava = 32;
    static constexpr std::size_t kBins = kPorOitava * 33;
    std::array<std::uint64_t, kBins + 1> bins_{};
    std::uint64_t total_ = 0;
    std::int64_t minimoUs_ = 0;
    std::int64_t maximoUs_ = 0;
};

}  // namespace ferramentas::pdvcarga
