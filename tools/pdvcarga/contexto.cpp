#include "tools/pdvcarga/contexto.h"

#include <arpa/inet.h>

#include <algorithm>
#include <limits>

namespace ferramentas::pdvcarga {

bool enderecosSeguidos(const std::string& primeiro, std::size_t n,
                       std::vector<std::string>& enderecos, std::string& erro) {
    in_addr base{};
    if (inet_pton(AF_INET, primeiro.c_str(), &base) != 1) {
        erro = "not an IPv4 address: " + primeiro;
        return false;
    }
    std::uint32_t proximo = ntohl(base.s_addr);
    // They must not go round past 255.255.255.255 to 0.0.0.0 and on.
    if (n > 0 && n - 1 > std::numeric_limits<std::uint32_t>::max() - proximo) {
        erro = std::to_string(n) + " addresses from " + primeiro + " run past 255.255.255.255";
        return false;
    }
    enderecos.clear();
    for (std::size_t k = 0; k < n; ++k) {
        in_addr a{};
        a.s_addr = htonl(proximo++);
        char texto[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &a, texto, sizeof texto);
        enderecos.emplace_back(texto);
    }
    return true;
}

std::string primeiroPesado(const ConfigCarga& config) {
    for (const std::string& k : config.codigos) {
        const auto p = config.produtos.find(k);
        if (p != config.produtos.end() && p->second.pesado) return k;
    }
    return {};
}

bool enderecosLocais(const ConfigCarga& config, std::vector<std::string>& enderecos,
                     std::string& erro) {
    const auto n = static_cast<std::size_t>(std::max(config.terminais, 0));
    if (!enderecosSeguidos(config.primeiroEndereco, n, enderecos, erro)) return false;
    // The addresses given first; the run from the first address fills up.
    const std::size_t dados = std::min(config.enderecos.size(), n);
    std::vector<std::string> r(config.enderecos.begin(),
                               config.enderecos.begin() + static_cast<std::ptrdiff_t>(dados));
    r.insert(r.end(), enderecos.begin(),
             enderecos.begin() + static_cast<std::ptrdiff_t>(n - dados));
    enderecos = std::move(r);
    return true;
}

}  // namespace ferramentas::pdvcarga
