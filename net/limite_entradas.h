#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

/// Which of the log entries that a peer can cause at will reach the log. A
/// peer that opens and drops connections (refused from addresses the host
/// does not know, or reset once accepted) would otherwise add an entry each
/// time, thousands a second, and the log would grow until the program died.
///
/// Per address, the first `livres` entries are logged; after them at most
/// one a minute, and the next one logged is told how many were not. An
/// address that has had a minute since its last entry with nothing held back
/// is forgotten, so it starts afresh: no address in the table logs more than
/// `livres` entries in any minute. The minute is counted in ticks of the window's
/// one-second timer, and the table of addresses is bounded: addresses beyond
/// it share one more entry a minute.
class LimiteEntradas {
public:
    /// Ticks between two entries of one address once its free ones are used.
    static constexpr std::int64_t kTiquesEntreEntradas = 60;
    /// Addresses remembered at most.
    static constexpr std::size_t kMaxEnderecos = 64;

    /// `livres`: entries an address logs before the one a minute (at least 1).
    explicit LimiteEntradas(std::uint32_t livres) : livres_(livres < 1 ? 1 : livres) {}

    /// What to log for one entry asked for.
    struct Decisao {
        bool registra = false;             ///< false: counted, not logged
        std::uint64_t omitidas = 0;        ///< this address's entries not logged before
        std::uint64_t omitidasOutros = 0;  ///< other addresses' entries not logged
    };

    /// One tick of the one-second timer.
    void tique();
    /// An entry of `endereco` now.
    Decisao pede(const std::string& endereco);
    /// Addresses remembered now.
    std::size_t tamanho() const { return enderecos_.size(); }

private:
    struct Entrada {
        std::int64_t desde = 0;  ///< tick of the last entry logged
        std::uint32_t registradas =
            0;                       ///< entries logged since it was last forgotten, up to livres_
        std::uint64_t omitidas = 0;  ///< entries since the last one logged, not logged
    };

    bool vencida(const Entrada& e) const { return agora_ - e.desde >= kTiquesEntreEntradas; }
    /// Makes room by dropping the address whose last entry is the oldest and
    /// at least a minute old; its count passes to `outros_`. False when every
    /// address is still within its minute.
    bool abreEspaco();
    /// The count of other addresses to add to an entry logged now, if due.
    std::uint64_t tomaOutros();

    std::uint32_t livres_;
    std::unordered_map<std::string, Entrada> enderecos_;
    /// Entries of addresses the table had no room for (and counts of
    /// addresses dropped from it); `desde` of the last entry they had.
    Entrada outros_{-kTiquesEntreEntradas, 0, 0};
    std::int64_t agora_ = 0;
};
