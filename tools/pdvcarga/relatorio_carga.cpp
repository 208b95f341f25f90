#include "tools/pdvcarga/relatorio_carga.h"

#include <cstdio>
#include <sstream>

#include "tools/pdvcarga/relato.h"

namespace ferramentas::pdvcarga {

std::string linhaProgresso(const ResumoCarga& r, double decorridoS, double taxa,
                           const Latencias& janela, bool comInundacao) {
    char linha[400];
    std::snprintf(linha, sizeof linha,
                  "%7.1f s  sales %llu (%.1f/s)  resets %llu  faults %llu  mismatches %llu  "
                  "keys p50 %.2f ms p99 %.2f ms",
                  decorridoS, static_cast<unsigned long long>(r.vendas), taxa,
                  static_cast<unsigned long long>(r.resets),
                  static_cast<unsigned long long>(r.resets) + r.fechamentos + r.silencios +
                      r.lixos + r.balancasMudas,
                  static_cast<unsigned long long>(r.divergencias) + r.travadas,
                  ms(janela.quantilS(0.5)), ms(janela.quantilS(0.99)));
    std::string s = linha;
    if (comInundacao || r.recusas > 0) {
        std::snprintf(linha, sizeof linha, "  refused %llu",
                      static_cast<unsigned long long>(r.recusas));
        s += linha;
    }
    return s;
}

std::string textoResumo(const ConfigCarga& config, const ResumoCarga& r, double decorridoS,
                        const Latencias& teclas, const Latencias& recusas, bool exato) {
    const double t = decorridoS;
    std::ostringstream s;
    char b[400];
    s << "pdvcarga: " << config.terminais << " terminals";
    if (config.duracaoMs > 0) {
        s << " selling for " << config.duracaoMs / 1000 << " s";
    } else {
        s << " x " << config.vendas << " sales";
    }
    s << " against " << config.host << ":" << config.porta << ", "
      << textoImpressao(config.impressao, config.aprendeImpressao) << "\n";
    std::snprintf(b, sizeof b, "  sales closed    %llu in %.1f s (%.1f/s)\n",
                  static_cast<unsigned long long>(r.vendas), t, static_cast<double>(r.vendas) / t);
    s << b;
    std::snprintf(b, sizeof b,
                  "  keystrokes      %llu, answer time p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                  static_cast<unsigned long long>(r.teclas), ms(teclas.quantilS(0.5)),
                  ms(teclas.quantilS(0.99)), ms(teclas.maximoS()));
    s << b;
    std::snprintf(
        b, sizeof b,
        "  faults injected resets %llu, closes %llu, silent terminals %llu, garbage "
        "bursts %llu, silent scales %llu\n",
        static_cast<unsigned long long>(r.resets), static_cast<unsigned long long>(r.fechamentos),
        static_cast<unsigned long long>(r.silencios), static_cast<unsigned long long>(r.lixos),
        static_cast<unsigned long long>(r.balancasMudas));
    s << b;
    if (r.reperguntas > 0) {
        std::snprintf(b, sizeof b, "  scale asked again %llu times, every %.1f to %.1f s\n",
                      static_cast<unsigned long long>(r.reperguntas), r.menorReperguntaS,
                      r.maiorReperguntaS);
        s << b;
    }
    s << linhaFechamentos(r.fechadasPeloHost, r.conexoesFalhas) << "\n";
    if (config.taxaInundacao > 0) {
        std::snprintf(b, sizeof b,
                      "  flood           %llu refused (p50 %.2f ms, p99 %.2f ms), %llu taken by "
                      "the host, %llu failed\n",
                      static_cast<unsigned long long>(r.recusas), ms(recusas.quantilS(0.5)),
                      ms(recusas.quantilS(0.99)),
                      static_cast<unsigned long long>(r.aceitasIndevidas),
                      static_cast<unsigned long long>(r.inundacaoFalhas));
        s << b;
    }
    s << linhasDivergencias(r.divergencias, r.travadas, r.terminouNoPrazo, r.mensagens);
    s << "  the host's log must now hold " << r.vendas << " more sale records";
    if (r.vendasIncertas > 0) s << " (up to " << r.vendas + r.vendasIncertas << ")";
    if (r.resets > 0)
        s << ", and one error entry per reset the host saw (at most " << r.resets << ")";
    s << "\n";
    s << (exato ? "result: exact\n" : "result: NOT exact\n");
    return s.str();
}

}  // namespace ferramentas::pdvcarga
