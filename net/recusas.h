#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

/// Which refusals of a full host reach the log. A peer that opens and drops
/// connections from addresses the host does not know would otherwise add an
/// entry per refusal, thousands a second, and the log would grow until the
/// program died. At most one entry per address a minute is logged; the next
/// one says how many were not. The minute is counted in ticks of the window's
/// one-second timer, and the table of addresses is bounded: addresses beyond
/// it share one more entry a minute.
class RecusasRecentes {
public:
    /// Ticks between two entries of one address.
    static constexpr std::int64_t kTiquesEntreEntradas = 60;
    /// Addresses remembered at most.
    static constexpr std::size_t kMaxEnderecos = 64;

    /// What to log for one refusal.
    struct Decisao {
        bool registra = false;             ///< false: counted, not logged
        std::uint64_t omitidas = 0;        ///< this address's refusals not logged before
        std::uint64_t omitidasOutros = 0;  ///< other addresses' refusals not logged
    };

    /// One tick of the one-second timer.
    void tique();
    /// A refusal of `endereco` now.
    Decisao recusa(const std::string& endereco);
    /// Addresses remembered now.
    std::size_t tamanho() const { return enderecos_.size(); }

private:
    struct Entrada {
        std::int64_t desde = 0;      ///< tick of the last entry logged
        std::uint64_t omitidas = 0;  ///< refusals since, not logged
    };

    bool vencida(const Entrada& e) const { return agora_ - e.desde >= kTiquesEntreEntradas; }
    /// Makes room by dropping the address whose last entry is the oldest and
    /// at least a minute old; its count passes to `outros_`. False when every
    /// address is still within its minute.
    bool abreEspaco();
    /// The count of other addresses to add to an entry logged now, if due.
    std::uint64_t tomaOutros();

    std::unordered_map<std::string, Entrada> enderecos_;
    /// Refusals of addresses the table had no room for (and counts of
    /// addresses dropped from it); `desde` of the last entry they had.
    Entrada outros_{-kTiquesEntreEntradas, 0};
    std::int64_t agora_ = 0;
};
