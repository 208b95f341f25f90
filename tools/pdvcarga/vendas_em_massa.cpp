#include "tools/pdvcarga/vendas_em_massa.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/pdvcarga/contexto.h"

namespace ferramentas::pdvcarga {

namespace {

using ull = unsigned long long;

/// "33,120 KB": thousands grouped, as a reader takes them in.
std::string kb(long v) {
    std::string d = std::to_string(v < 0 ? -v : v);
    for (int p = static_cast<int>(d.size()) - 3; p > 0; p -= 3) {
        d.insert(static_cast<std::size_t>(p), ",");
    }
    return (v < 0 ? "-" : "") + d + " KB";
}

}  // namespace

VendasEmMassa::VendasEmMassa(ContextoCarga& carga) : carga_(carga) {}

void VendasEmMassa::comeca(Instante agora) {
    comecou_ = true;
    fim_ = agora + std::chrono::seconds(carga_.config().hostil.vendasS);
    vendasAntes_ = carga_.contas().vendas;
    ResumoHostil& r = carga_.contasHostis();
    if (carga_.config().hostil.pidHost <= 0) {
        r.semRss = "no --host-pid given";
    } else {
        leRssKb(carga_.config().hostil.pidHost, r.rssAntesKb, r.semRss);
    }
}

void VendasEmMassa::junta(Rodada& rodada) {
    if (comecou_ && !acabou_) rodada.ate(fim_);
}

void VendasEmMassa::vence(Instante agora) {
    if (comecou_ && !acabou_ && agora >= fim_) acabou_ = true;
}

void VendasEmMassa::encerra(Instante /*agora*/) { acabou_ = true; }

void VendasEmMassa::conclui(ResumoHostil& r) const {
    r.vendasEnchente = carga_.contas().vendas - vendasAntes_;
    if (r.semRss.empty()) leRssKb(carga_.config().hostil.pidHost, r.rssDepoisKb, r.semRss);
}

bool leRssKb(long pid, long& kb, std::string& motivo) {
    const std::string caminho = "/proc/" + std::to_string(pid) + "/status";
    std::ifstream f(caminho);
    if (!f) {
        motivo = "cannot read " + caminho + " (is the host on this PC?)";
        return false;
    }
    for (std::string linha; std::getline(f, linha);) {
        if (linha.rfind("VmRSS:", 0) != 0) continue;
        std::istringstream s(linha.substr(6));
        if (s >> kb) return true;
        break;
    }
    motivo = "no VmRSS line in " + caminho;
    return false;
}

std::unique_ptr<Ataque> criaVendasEmMassa(ContextoCarga& contexto, std::string& erro) {
    const ConfigCarga& c = contexto.config();
    if (c.terminais < 1) {
        erro = "the sale flood needs at least one counter beside (--beside N) to sell";
        return nullptr;
    }
    if (c.hostil.vendasS < 1 || (c.duracaoMs > 0 && c.hostil.vendasS * 1000 > c.duracaoMs)) {
        erro = "the sale flood must last from 1 s to the run's --duration";
        return nullptr;
    }
    return std::make_unique<VendasEmMassa>(contexto);
}

std::string oQueFazVendasEmMassa(const ConfigCarga& config) {
    std::ostringstream s;
    s << config.terminais << (config.terminais == 1 ? " counter sells" : " counters sell")
      << " as fast as the host lets them for " << config.hostil.vendasS << " s";
    return s.str();
}

std::string linhasVendasEmMassa(const ConfigHostil& config, const ResumoHostil& r) {
    char b[200];
    std::snprintf(
        b, sizeof b, "  sale flood      %llu records in %ld s: %.1f records a second\n",
        static_cast<ull>(r.vendasEnchente), config.vendasS,
        static_cast<double>(r.vendasEnchente) / static_cast<double>(std::max(config.vendasS, 1L)));
    std::string s = b;
    s += "  the host's RSS  ";
    if (!r.semRss.empty()) {
        s += "not read: " + r.semRss + "\n";
    } else {
        s += kb(r.rssAntesKb) + " before, " + kb(r.rssDepoisKb) + " after (" +
             (r.rssDepoisKb >= r.rssAntesKb ? "+" : "") + kb(r.rssDepoisKb - r.rssAntesKb) +
             ", pid " + std::to_string(config.pidHost) + ")\n";
    }
    return s;
}

std::string progressoVendasEmMassa(const ConfigHostil& config, const ResumoHostil& /*r*/) {
    return "sale flood " + std::to_string(config.vendasS) + " s";
}

bool passouVendasEmMassa(const ConfigHostil& /*config*/, const ResumoHostil& r) {
    return r.vendasEnchente > 0;
}

}  // namespace ferramentas::pdvcarga
