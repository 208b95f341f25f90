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
        const bool ocupaEste = (ocupa && ocupa(it->first)) || conhecido(it->first);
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

    // Every wrong code is taken from the pool, a known address's too.
    conjunto_ -= kTiquesPorCodigo;
    if (doConjunto_ < kTeto) ++doConjunto_;

    Decisao d{e.erros, e.restante, false, false};
    // The address's own entry: the first wait since its count was last at
    // 0, then one a minute.
    const bool quer =
        e.restante > 0 && (!e.esperou || agora_ - e.ultimaEntrada >= kTiquesEntreEntradas);
    if (e.restante > 0) {
        e.esperou = true;
        e.retido = true;
    }
    if (conhecido(endereco)) {
        if (quer) {
            e.ultimaEntrada = agora_;
            d.registra = true;
        }
        return d;
    }
    // Not known: one entry a minute for all such addresses, that of the pool
    // when this code has emptied it.
    if (!portaAberta()) return d;
    if (conjuntoVazio()) {
        passaPelaPorta(endereco);
        return {doConjunto_, static_cast<std::int32_t>(esperaDoConjunto()), true, true};
    }
    if (quer) {
        passaPelaPorta(endereco);
        e.ultimaEntrada = agora_;
        d.registra = true;
    }
    return d;
}

std::optional<std::uint32_t> TentativasOperador::acertou(const std::string& endereco) {
    const auto it = enderecos_.find(endereco);
    if (it == enderecos_.end() || !it->second.retido) return std::nullopt;
    if (!conhecido(endereco)) {
        // Within the minute of another address's entry: the login is told
        // later, if the address logs in again. Its own entry of the wait
        // leaves the gate open for it, as when it is the only one.
        if (!portaAberta() && endereco != ultimoPelaPorta_) return std::nullopt;
        passaPelaPorta(endereco);
    }
    it->second.retido = false;
    return it->second.erros;
}

void TentativasOperador::entrou(const std::string& endereco, int slot) {
    if (slot < 1 || slot > static_cast<int>(kSlots)) return;
    std::string& primeiro = conhecidos_[static_cast<std::size_t>(slot)];
    if (primeiro.empty() && !conhecido(endereco)) primeiro = endereco;
    if (!conhecido(endereco) && entraram_.size() < kMaxEntraram) entraram_.insert(endereco);
}

void TentativasOperador::inicia() {
    for (std::string& e : conhecidos_) e.clear();
    entraram_.clear();
}

bool TentativasOperador::entrouDesdeInicio(const std::string& endereco) const {
    return conhecido(endereco) || entraram_.count(endereco) != 0;
}

bool TentativasOperador::conhecido(const std::string& endereco) const {
    return std::find(conhecidos_.begin(), conhecidos_.end(), endereco) != conhecidos_.end() &&
           !endereco.empty();
}

std::int64_t TentativasOperador::esperaDoConjunto() const {
    return conjuntoVazio() ? kTiquesPorCodigo - conjunto_ : 0;
}

bool TentativasOperador::esperando(const std::string& endereco) const {
    return esperaRestante(endereco) > 0 || (conjuntoVazio() && !conhecido(endereco));
}

void TentativasOperador::guardaEnter(const std::string& endereco) {
    const auto it = enderecos_.find(endereco);
    if (it != enderecos_.end() && esperando(endereco)) it->second.enterGuardado = true;
}

std::vector<std::string> TentativasOperador::tique() {
    ++agora_;
    conjunto_ = std::min(conjunto_ + 1, kCodigosDoConjunto * kTiquesPorCodigo);
    if (conjunto_ == kCodigosDoConjunto * kTiquesPorCodigo) doConjunto_ = 0;
    std::vector<std::string> prontos;
    for (auto it = enderecos_.begin(); it != enderecos_.end();) {
        Entrada& e = it->second;
        if (e.restante > 0) --e.restante;
        // The wait is over when neither the address's own count nor the pool
        // holds it any more.
        if (e.enterGuardado && !esperando(it->first)) {
            e.enterGuardado = false;
            prontos.push_back(it->first);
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
