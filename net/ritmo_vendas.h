#pragma once

#include <array>
#include <cstdint>

/// How fast each terminal slot may close items. Every closed item is a record
/// kept in memory for the day, so a terminal that closes items as fast as the
/// host answers (a peer that knows one operator code) would grow the host
/// without end. Each slot holds `kLivres` items when full and gets
/// `kPorTique` back at every tick of the one-second timer: a cashier, even
/// one with a scanner, never comes near it, and a load run's first
/// thousands of sales per terminal go at full speed. A slot without an item
/// left waits: its input is not taken until the next tick. The slots, not
/// the addresses, hold the items, so that no number of address aliases gets
/// more than 32 allowances.
class RitmoVendas {
public:
    static constexpr std::int64_t kLivres = 6000;
    static constexpr std::int64_t kPorTique = 3;
    static constexpr int kSlots = 32;

    /// True when slot n may close an item now; the item is taken.
    bool fecha(int n) {
        if (n < 1 || n > kSlots) return true;
        std::int64_t& g = gastos_[static_cast<std::size_t>(n)];
        if (g >= kLivres) return false;
        ++g;
        return true;
    }
    /// Items slot n may close now.
    std::int64_t saldo(int n) const {
        return n < 1 || n > kSlots ? 0 : kLivres - gastos_[static_cast<std::size_t>(n)];
    }
    /// One tick of the one-second timer.
    void tique() {
        for (std::int64_t& g : gastos_) g = g > kPorTique ? g - kPorTique : 0;
    }

private:
    /// Per slot, the items taken and not given back yet.
    std::array<std::int64_t, kSlots + 1> gastos_{};
};
