#include "sale/tentativas.h"

#include <algorithm>
#include <limits>

std::int32_t TentativasOperador::esperaApos(std::uint32_t contados) {
    if (contados <= kErrosLivres) return 0;
    std::int32_t espera = kEsperaInicial;
    for (std::uint32_t k = kErrosLivres + 1; k < contados && espera < kEsperaMaxima; ++k) {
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
    constexpr std::uint32_t kTeto = std::numeric_limits<std::uint32_t>::max();
    if (e.contados < kTeto) ++e.contados;
    if (e.erros < kTeto) ++e.erros;
    e.quietos = 0;
    e.ultimoErro = agora_;
    e.restante = esperaApos(e.contados);
    e.enterGuardado = false;

    Decisao d{e.erros, e.restante, false};
    if (e.restante == 0) return d;
    // The first wait since the count was last at 0 is always logged; after
    // it, one entry a minute.
    if (!e.esperou || agora_ - e.ultimaEntrada >= kTiquesEntreEntradas) {
        e.ultimaEntrada = agora_;
        d.registra = true;
    }
    e.esperou = true;
    e.retido = true;
    return d;
}

std::optional<std::uint32_t> TentativasOperador::acertou(const std::string& endereco) {
    const auto it = enderecos_.find(endereco);
    if (it == enderecos_.end() || !it->second.retido) return std::nullopt;
    it->second.retido = false;
    return it->second.erros;
}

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
    for (auto it = enderecos_.begin(); it != enderecos_.end();) {
        Entrada& e = it->second;
        if (e.restante > 0) {
            --e.restante;
            if (e.restante == 0 && e.enterGuardado) {
                e.enterGuardado = false;
                prontos.push_back(it->first);
            }
        }
        if (e.contados > 0 && ++e.quietos >= kTiquesPerdao) {
            --e.contados;
            e.quietos = 0;
        }
        // Nothing held any more: the address starts afresh, as one never seen.
        if (e.contados == 0 && e.restante == 0) {
            it = enderecos_.erase(it);
        } else {
            ++it;
        }
    }
    return prontos;
}

std::uint32_t TentativasOperador::contados(const std::string& endereco) const {
    const auto it = enderecos_.find(endereco);
    return it == enderecos_.end() ? 0 : it->second.contados;
}

std::int32_t TentativasOperador::esperaRestante(const std::string& endereco) const {
    const auto it = enderecos_.find(endereco);
    return it == enderecos_.end() ? 0 : it->second.restante;
}
