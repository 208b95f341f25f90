#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tools/pdvcarga/config_carga.h"
#include "tools/pdvcarga/hostil.h"
#include "tools/pdvcarga/ocupante.h"

namespace ferramentas::pdvcarga {

class ContextoCarga;

/// Two hostile modes made of connections that only take the operator
/// prompt: taking places (`ModoHostil::Lugares`: many addresses, one
/// connection each, hung up in order) and the reset flood
/// (`ModoHostil::Resets`: a few addresses, one connection after another
/// from each, each reset as soon as the prompt came). Once they are over, an
/// address the host has not seen yet must still get the prompt.
class Ocupacao final : public Ataque {
public:
    /// Connections from `enderecos` but the last, in turn, as the run's mode
    /// says; the last address is the one that must get in afterwards.
    Ocupacao(ContextoCarga& carga, const std::vector<std::string>& enderecos);

    void comeca(Instante agora) override;
    void junta(Rodada& rodada) override;
    void vence(Instante agora) override;
    bool acabou() const override { return acabou_; }
    void encerra(Instante agora) override;

private:
    /// Counts the outcome of a connection that ended.
    void anota(Ocupante::Desfecho desfecho);
    /// Starts the connections that are due, as far as the bound allows.
    void lanca(Instante agora);

    ContextoCarga& carga_;
    std::vector<std::unique_ptr<Ocupante>> ocupantes_;  ///< one per address
    std::vector<bool> ativos_;        ///< per address: a connection started and not yet counted
    std::unique_ptr<Ocupante> novo_;  ///< the address that must get in
    std::size_t emCurso_ = 0;  ///< connections started and not counted; at most `aoMesmoTempo_`
    std::size_t aoMesmoTempo_ = 1;
    std::size_t proximo_ = 0;  ///< the address the next connection comes from
    long restantes_ = 0;       ///< connections still to start
    bool comecou_ = false;
    bool acabou_ = false;
};

// Their rows in the table of hostile modes (modos.cpp).

/// An `Ocupacao` for the run `contexto`, from its hostile addresses; none,
/// with a message in `erro`, when its figures are out of bounds.
std::unique_ptr<Ataque> criaOcupacao(ContextoCarga& contexto, std::string& erro);
/// "N addresses from A each take a place and hang up", or the resets'.
std::string oQueFazOcupacao(const ConfigCarga& config);
/// How the connections ended, and whether the new address got in.
std::string linhasOcupacao(const ConfigHostil& config, const ResumoHostil& r);
/// "hostile done/all (prompt N, refused M)".
std::string progressoOcupacao(const ConfigHostil& config, const ResumoHostil& r);
/// The new address got in, and every connection got the prompt or a refusal.
bool passouOcupacao(const ConfigHostil& config, const ResumoHostil& r);

}  // namespace ferramentas::pdvcarga
