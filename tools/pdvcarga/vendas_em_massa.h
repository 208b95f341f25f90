#pragma once

#include <memory>
#include <string>

#include "tools/pdvcarga/config_carga.h"
#include "tools/pdvcarga/hostil.h"

namespace ferramentas::pdvcarga {

class ContextoCarga;

/// The sale flood (`ModoHostil::Vendas`): the counters beside are the flood.
/// They sell as fast as the host lets them for `ConfigHostil::vendasS`
/// seconds; this side holds no connection, it times the flood and reads the
/// host's resident memory before and after it when the host runs on this PC
/// (`ConfigHostil::pidHost`).
class VendasEmMassa final : public Ataque {
public:
    explicit VendasEmMassa(ContextoCarga& carga);

    void comeca(Instante agora) override;
    void junta(Rodada& rodada) override;
    void vence(Instante agora) override;
    bool acabou() const override { return acabou_; }
    void encerra(Instante agora) override;
    void conclui(ResumoHostil& r) const override;

private:
    ContextoCarga& carga_;
    Instante fim_{};
    std::uint64_t vendasAntes_ = 0;
    bool comecou_ = false;
    bool acabou_ = false;
};

/// The resident memory of process `pid` in kilobytes, from /proc/PID/status;
/// false, with the reason in `motivo`, when it cannot be read.
bool leRssKb(long pid, long& kb, std::string& motivo);

// Its row in the table of hostile modes (modos.cpp).

/// A `VendasEmMassa` for the run `contexto`; none, with a message in
/// `erro`, when it has no counter to sell or outlasts the run's duration.
std::unique_ptr<Ataque> criaVendasEmMassa(ContextoCarga& contexto, std::string& erro);
/// "N counters sell as fast as the host lets them for S s".
std::string oQueFazVendasEmMassa(const ConfigCarga& config);
/// The records a second, and the host's growth when it was read.
std::string linhasVendasEmMassa(const ConfigHostil& config, const ResumoHostil& r);
/// "sale flood S s".
std::string progressoVendasEmMassa(const ConfigHostil& config, const ResumoHostil& r);
/// Sales were closed while it ran.
bool passouVendasEmMassa(const ConfigHostil& config, const ResumoHostil& r);

}  // namespace ferramentas::pdvcarga
