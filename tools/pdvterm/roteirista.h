#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lib/canal_host.h"
#include "tools/lib/perifericos.h"
#include "tools/pdvterm/roteiro.h"
#include "tools/pdvterm/tela_virtual.h"

namespace ferramentas::pdvterm {

/// Exit status: the host was not reached, or the connection dropped.
inline constexpr int kSaidaConexao = 1;
/// Exit status: a wait of the script ran out of time.
inline constexpr int kSaidaRoteiro = 3;

/// Runs a script against the host: types keys at their pace, waits for the
/// screen or the scale, prints screens, and at the end reads on until the
/// host has been quiet for a while. It decides only; the caller waits for the
/// host's data or for the time `acorda()` names, and tells it what happened.
class Roteirista {
public:
    struct Ritmo {
        long intervaloTeclas = 100;  ///< ms between the keys of a "keys" step
        long assentamento = 300;     ///< quiet ms after the last step before the end
    };

    /// `agora` is the clock; screens go to `telas`, messages to `aviso`.
    Roteirista(std::vector<Passo> passos, Ritmo ritmo, CanalHost& canal, Balanca& balanca,
               std::function<Instante()> agora, std::ostream& telas,
               std::function<void(const std::string&)> aviso);

    /// Runs what can run now. The exit status once the run is over (0 done,
    /// `kSaidaConexao`, `kSaidaRoteiro`); otherwise nothing, and `acorda()`
    /// says when to call again at the latest.
    std::optional<int> avanca();
    /// When the runner has something to do with no news from the host; nothing:
    /// only the host's data can move it on.
    std::optional<Instante> acorda() const { return acorda_; }
    /// Screen bytes from the host (pass-through frames already taken out).
    void recebe(std::string_view bytes);
    /// The host closed the connection: the exit status.
    int fechada();
    /// The connection failed for `motivo`: the final screen, a message and
    /// the exit status.
    int perdida(const std::string& motivo);

    const TelaVirtual& tela() const { return tela_; }

private:
    void imprimeTela(const std::string& titulo);
    void proximo();
    /// The steps that can run at `agora`; an exit status when the run ends.
    std::optional<int> executaPassos(Instante agora);

    std::vector<Passo> passos_;
    Ritmo ritmo_;
    CanalHost& canal_;
    Balanca& balanca_;
    std::function<Instante()> agora_;
    std::ostream& telas_;
    std::function<void(const std::string&)> aviso_;
    TelaVirtual tela_;

    std::size_t atual_ = 0;
    bool iniciado_ = false;
    std::size_t tecla_ = 0;
    Instante quando_{};
    long prazo_ = 10000;
    int numeroTela_ = 0;
    std::optional<Instante> acorda_;
    bool assentando_ = false;
    Instante fimAssento_{};
    Instante limiteAssento_{};
};

}  // namespace ferramentas::pdvterm
