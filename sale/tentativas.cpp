#include "sale/tentativas.h"

#include <algorithm>
#include <limits>

std::int32_t TentativasOperador::esperaApos(std::uint32_t seguidos) {
    if (seguidos <= kErrosLivres) return 0;
    std::int32_t espera = kEsperaInicial;
    for (std::uint32_t k = kErrosLivres + 1; k < seguidos && espera < kEsperaMaxima; ++k) {
        espera *= 2;
    }
    return std::min(espera, kEsperaMaxima);
}

void TentativasOperador::abreEspaco(const OcupaSlot& ocupa) {
    auto escolhida = enderecos_.end();
    bool escolhidaOcupa = true;
    for (auto it = enderecos_.begin(); it != enderecos_.end(); ++it) {
        const bool ocupaEste = ocupa && ocupa(it->first);
        // One that holds no slot beats one that does; then the oldest.
        if (escolhida == enderecos_.end() || (escolhidaOcupa && !ocupaEste) ||
            (escolhidaOcupa == ocupaEste && it->second.ultimoErro < escolhida->second.ultimoErro)) {
            escolhida = it;
            escolhidaOcupa = ocupaEste;
        }
    }
    if (escolhida != enderecos_.end()) enderecos_.erase(escolhida);
}

TentativasOperador::Decisao TentativasOperador::errou(const std::string& endereco,
                                                      const OcupaSlot& ocupa) {
    auto it = enderecos_.find(endereco);
    if (it == enderecos_.end()) {
        if (enderecos_.size() >= kMaxEnderecos) abreEspaco(ocupa);
        it = enderecos_.emplace(endereco, Entrada{}).first;
    }
    Entrada& e = it->second;
    if (e.seguidos < std::numeric_limits<std::uint32_t>::max()) ++e.seguidos;
    e.ultimoErro = agora_;
    e.restante = esperaApos(e.seguidos);
    e.enterGuardado = false;

    Decisao d{e.seguidos, e.restante, false};
    if (e.restante == 0) return d;
    // The first wait of a run is always logged; after it, one entry a minute.
    const bool comeca = e.seguidos == kErrosLivres + 1;
    if (comeca || agora_ - e.ultimaEntrada >= kTiquesEntreEntradas) {
        e.ultimaEntrada = agora_;
        d.registra = true;
    }
    return d;
}

void TentativasOperador::acertou(const std::string& endereco) { enderecos_.erase(endereco); }

bool TentativasOperador::esperando(const std::string& endereco) const {
    return esperaRestante(endereco) > 0;
}

void TentativasOperador::guardaEnter(const std::string& endereco) {
    const auto it = enderecos_.find(endereco);
    if (it != enderecos_.end() && it->second.restante > 0) it->second.enterGuardado = true;
}

std::vector<std::string> TentativasOperador::tique() {
    ++agora_;
    std::vector<std::string> prontos;
    for (auto& [endereco, e] : enderecos_) {
        if (e.restante <= 0) continue;
        --e.restante;
        if (e.restante == 0 && e.enterGuardado) {
            e.enterGuardado = false;
            prontos.push_back(endereco);
        }
    }
    return prontos;
}

std::uint32_t TentativasOperador::seguidos(const std::string& endereco) const {
    const auto it = enderecos_.find(endereco);
    return it == enderecos_.end() ? 0 : it->second.seguidos;
}

std::int32_t TentativasOperador::esperaRestante(const std::string& endereco) const {
    const auto it = enderecos_.find(endereco);
    return it == enderecos_.end() ? 0 : it->second.restante;
}
