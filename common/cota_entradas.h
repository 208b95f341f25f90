#pragma once

#include <cstdint>

/// The log entries that peers can cause, counted together, whatever their
/// kind and address: each kind has its own bound per address, and this one
/// bounds their sum, so that no mix of floods grows the log faster than a
/// shop's own sales do. It holds `kLivres` entries when full and gets one
/// back every `kTiquesPorEntrada` ticks: at most 100 entries at once, then
/// ten a minute. An entry it refuses is not logged, and not counted in any
/// later one (the entries keep their form). Any kind of entry joins it by
/// asking `pede` before it logs.
class CotaEntradas {
public:
    static constexpr std::int64_t kLivres = 100;
    static constexpr std::int64_t kTiquesPorEntrada = 6;

    /// An entry now: true when it is to be logged.
    bool pede() {
        if (saldo_ < kTiquesPorEntrada) return false;
        saldo_ -= kTiquesPorEntrada;
        return true;
    }
    /// One tick of the one-second timer.
    void tique() {
        if (saldo_ < kLivres * kTiquesPorEntrada) ++saldo_;
    }

private:
    std::int64_t saldo_ = kLivres * kTiquesPorEntrada;
};
