#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pdvcarga/terminal_sem_espera.h"

namespace ferramentas::pdvcarga {

class ContextoCarga;

/// One connection of a hostile run that is to get the operator prompt and no
/// more: it connects from its address, waits for "OPERADOR: " whole and hangs
/// up, in order or with a reset (RST). How that went is its outcome; its
/// owner starts it again when it wants another connection from the address.
class Ocupante final : public TerminalSemEspera {
public:
    enum class Desfecho : std::uint8_t {
        Nenhum,       ///< under way, or not started
        Tomada,       ///< the prompt came whole
        Recusada,     ///< the host closed the connection before a byte
        SemResposta,  ///< nothing, or not all of the prompt, within the stall time
        Divergente,   ///< other bytes, or the prompt cut off by a close
    };

    /// Hostile terminal `numero` (from 1), from local address `endereco`;
    /// hangs up with a reset when `reseta`.
    Ocupante(ContextoCarga& carga, int numero, std::string endereco, bool reseta);

    /// Connects at `agora + atraso`; the last outcome is forgotten.
    void recomeca(Instante agora, std::chrono::milliseconds atraso);
    /// Closes what is open now, with no outcome (the run's time is over).
    void interrompe();
    /// True from `recomeca` until it has an outcome.
    bool emCurso() const { return emCurso_; }
    Desfecho desfecho() const { return desfecho_; }
    const std::string& endereco() const { return endereco_; }

    void vence(Instante agora) override;
    std::optional<Instante> proximoPrazo() const override;

private:
    void abreSessao(Instante agora) override;
    void recebe(std::string_view bloco, const std::vector<Entrega>& entregas,
                Instante agora) override;
    void fechadaPeloHost(Instante agora) override;
    bool recusada(Instante agora) override;
    void relata(const std::string& mensagem) override;
    void termina(Desfecho desfecho);

    ContextoCarga& carga_;
    std::string endereco_;
    bool reseta_;
    bool emCurso_ = false;
    Desfecho desfecho_ = Desfecho::Nenhum;
    std::string recebido_;
};

}  // namespace ferramentas::pdvcarga
