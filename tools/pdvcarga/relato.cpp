#include "tools/pdvcarga/relato.h"

#include <cstdio>

namespace ferramentas::pdvcarga {

std::string textoImpressao(const std::optional<Porta>& impressao, bool naoVista) {
    if (naoVista) return "printing not seen (no sale closed)";
    return impressao ? "printing on " + std::string(nomePorta(*impressao))
                     : std::string("printing off");
}

std::string linhaFechamentos(std::uint64_t fechadasPeloHost, std::uint64_t conexoesFalhas) {
    char b[160];
    std::snprintf(b, sizeof b, "  host closes     %llu, failed connection attempts %llu",
                  static_cast<unsigned long long>(fechadasPeloHost),
                  static_cast<unsigned long long>(conexoesFalhas));
    return b;
}

std::string linhasDivergencias(std::uint64_t divergencias, std::uint64_t travadas, bool noPrazo,
                               const std::vector<std::string>& mensagens) {
    char b[160];
    std::snprintf(b, sizeof b, "  mismatches      %llu, stalls %llu%s\n",
                  static_cast<unsigned long long>(divergencias),
                  static_cast<unsigned long long>(travadas), noPrazo ? "" : ", ran out of time");
    std::string s = b;
    for (const std::string& m : mensagens) s += "    " + m + "\n";
    return s;
}

}  // namespace ferramentas::pdvcarga
