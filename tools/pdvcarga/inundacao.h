#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ferramentas::pdvcarga {

class ContextoCarga;

/// The refusal flood: connections from addresses the host does not know, at
/// the run's rate, each expected to be closed by the host without a byte.
/// Like the terminals it never blocks: the engine polls the connections it
/// holds and hands it what happened and the time.
class Inundacao {
public:
    using Instante = std::chrono::steady_clock::time_point;

    explicit Inundacao(ContextoCarga& carga);
    ~Inundacao();
    Inundacao(const Inundacao&) = delete;
    Inundacao& operator=(const Inundacao&) = delete;

    /// One flood connection still open.
    struct Aberta {
        int fd;
        bool conectada;
        Instante inicio;
    };

    const std::vector<Aberta>& abertas() const { return abertas_; }

    /// Starts the flood at `agora` (once); `desliga` starts no more connections.
    void liga(Instante agora);
    void desliga() { ativa_ = false; }

    /// What poll() reported on open connection `k`. The last one may take
    /// its place, so a caller walks them from the last.
    void aoEvento(std::size_t k, short revents, Instante agora);
    /// Ends connections left open too long and starts the ones due.
    void vence(Instante agora);
    /// When the next connection is due; none while the flood is off.
    std::optional<Instante> proximoPrazo() const;

private:
    void termina(std::size_t k);

    ContextoCarga& carga_;
    std::uint32_t primeiro_ = 0;
    std::vector<Aberta> abertas_;
    bool ativa_ = false;
    Instante inicio_{};
    std::uint64_t iniciadas_ = 0;
};

}  // namespace ferramentas::pdvcarga
