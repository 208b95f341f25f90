/*
 * Follows the operator login through the prompts sent to each terminal and works out which waits
 * and log entries must result. A wrong code raises the address's count, draws on the shared pool
 * and may leave one entry due, which is taken by tomaDevida or reported as missed by tomaFalta. A
 * right code goes through acerto first, then the product prompt settles what is left. tique moves
 * the clock on which the waits, the pool and the once-a-minute gate depend.
 */
#include "modelo_tentativas.h"

namespace eventos {

std::int32_t ModeloTentativas::espera(std::uint32_t contados) {
    if (contados <= kLivres) return 0;
    const std::uint32_t k = contados - kLivres - 1;
    // A count of 7 gives k = 1 and 10 ticks; 11 gives 160. Testing for the cap first also keeps
    // the shift small for huge counts.
    return k >= 6 ? 320 : 5 << k;
}

const char* ModeloTentativas::enviado(int n, const std::string& endereco, std::string_view texto) {
    if (n < 1 || n > 32) return nullptr;
    const auto slot = static_cast<std::size_t>(n);
    if (texto == "OPERADOR: ") {
        emLogin_[slot] = true;
        return nullptr;
    }
    // Only the first product prompt after an operator prompt is a login; later ones on the same
    // terminal are not.
    if (texto == "PRODUTO: " && emLogin_[slot]) {
        emLogin_[slot] = false;
        entrouNaConexao_[slot] = true;
        const auto it = enderecos_.find(endereco);
        // Its entry comes when the code is checked, before this prompt; one
        // the gate held back leaves the address as it was.
        if (it != enderecos_.end() && it->second.retido && loginPassa(endereco)) {
            // acerto clears retido when it takes the entry, so finding it still set means none was
            // logged. A known address is tested first and so never draws on the quota.
            if (conhecido(endereco) || cota_.pede()) {
                falta_ = true;
            } else {
                // The bound on the sum held the entry back: the login is
                // done with, as if logged.
                ultimaPorta_ = agora_;
                ultimoPelaPorta_ = endereco;
                it->second.retido = false;
            }
        }
        // A slot keeps its first address until inicia, and an address known through one slot does
        // not take another.
        const bool novo = conhecidos_[slot].empty() && !conhecido(endereco);
        if (novo) conhecidos_[slot] = endereco;
        if (!conhecido(endereco) && entraram_.size() < 1024) entraram_.insert(endereco);
        if (it == enderecos_.end()) return novo ? "login: the slot's first since Inicia" : nullptr;
        return "right operator code: wrong ones still counted";
    }
    if (texto != "NAO ENCONTRADO") return nullptr;
    if (ilegiveis_) {
        ilegiveis_ = false;
        return "operator file unreadable: no wrong code";
    }
    // An earlier entry nobody took would be overwritten below, so its loss is noted first.
    if (devida_) falta_ = true;
    Endereco& e = enderecos_[endereco];
    ++e.contados;
    ++e.erros;
    e.quietos = 0;
    e.espera = espera(e.contados);
    e.enter = false;
    conjunto_ -= 10;
    ++doConjunto_;
    // Asked after the count and the pool have changed, so that a wait started by this very code is
    // seen.
    e.talvez = esperando(endereco) && bloco_.find('\r') != std::string_view::npos;
    const bool comeca = !e.esperou;
    const bool quer = e.espera > 0 && (comeca || agora_ - e.ultimaEntrada >= 60);
    if (e.espera > 0) {
        e.esperou = true;
        e.retido = true;
    }
    if (conhecido(endereco)) {
        if (quer) {
            e.ultimaEntrada = agora_;
            devida_ = Devida{n, endereco, e.erros, e.espera, comeca, false};
        }
    } else if (portaAberta() && conjuntoVazio()) {
        // The gate closes even if the quota then refuses the entry, so a refusal also silences
        // unknown addresses for 60 ticks.
        ultimaPorta_ = agora_;
        ultimoPelaPorta_ = endereco;
        if (cota_.pede()) {
            // The wait given is the time until the pool holds one code again: 13 less 10 leaves 3,
            // so 7 ticks.
            devida_ = Devida{
                n, endereco, doConjunto_, static_cast<std::int32_t>(10 - conjunto_), false, true};
        }
        return "wrong operator code empties the pool of all addresses";
    } else if (portaAberta() && quer) {
        ultimaPorta_ = agora_;
        ultimoPelaPorta_ = endereco;
        e.ultimaEntrada = agora_;
        if (cota_.pede()) devida_ = Devida{n, endereco, e.erros, e.espera, comeca, false};
    }
    if (e.espera == 0) {
        return conjuntoVazio() ? "wrong operator code, answered; the pool is empty"
                               : "wrong operator code, answered at once";
    }
    return e.espera == 320 ? "wrong operator code held back, wait at its cap"
                           : "wrong operator code held back";
}

bool ModeloTentativas::bloqueado(const std::string& endereco, bool naoEncontrado,
                                 std::string_view bloco) {
    if (!naoEncontrado || bloco.find('\r') == std::string_view::npos) return false;
    // Kept only for an address the host remembers.
    const auto it = enderecos_.find(endereco);
    if (it == enderecos_.end()) return false;
    it->second.enter = true;
    return true;
}

std::vector<ModeloTentativas::Fim> ModeloTentativas::tique() {
    ++agora_;
    conjunto_ = std::min<std::int64_t>(conjunto_ + 1, 600);
    if (conjunto_ == 600) doConjunto_ = 0;
    std::vector<Fim> fins;
    for (auto it = enderecos_.begin(); it != enderecos_.end();) {
        Endereco& e = it->second;
        if (e.espera > 0) --e.espera;
        // The wait has just been lowered and the pool refilled, so an Enter is released in the
        // tick that ends both. An unknown address whose own wait is over still waits while the
        // pool is empty.
        if ((e.enter || e.talvez) && !esperando(it->first)) {
            fins.push_back({it->first, e.enter});
            e.enter = false;
            e.talvez = false;
        }
        // The quiet time restarts with each forgiveness, so a count of 3 takes 900 quiet ticks to
        // reach 0.
        if (e.contados > 0 && ++e.quietos >= kPerdao) {
            --e.contados;
            e.quietos = 0;
            ++perdoados_;
        }
        it = e.contados == 0 && e.espera == 0 ? enderecos_.erase(it) : std::next(it);
    }
    return fins;
}

std::uint64_t ModeloTentativas::tomaPerdoados() {
    const std::uint64_t n = perdoados_;
    perdoados_ = 0;
    return n;
}

bool ModeloTentativas::esperando(const std::string& endereco) const {
    const auto it = enderecos_.find(endereco);
    // An address with no record can wait too, when the pool is empty and it is not known.
    return (it != enderecos_.end() && it->second.espera > 0) ||
           (conjuntoVazio() && !conhecido(endereco));
}

bool ModeloTentativas::conhecido(const std::string& endereco) const {
    // Slots without a login hold empty strings, so an empty address would otherwise match them.
    return !endereco.empty() &&
           std::find(conhecidos_.begin(), conhecidos_.end(), endereco) != conhecidos_.end();
}

std::optional<ModeloTentativas::Devida> ModeloTentativas::tomaDevida() {
    std::optional<Devida> d;
    // The swap empties the member, so an entry is handed out once.
    d.swap(devida_);
    return d;
}

std::optional<ModeloTentativas::Devida> ModeloTentativas::acerto(int n,
                                                                 const std::string& endereco) {
    const auto it = enderecos_.find(endereco);
    // If the gate is closed, retido stays set and a later login can still call for the entry.
    if (it == enderecos_.end() || !it->second.retido || !loginPassa(endereco)) return std::nullopt;
    if (!conhecido(endereco)) {
        ultimaPorta_ = agora_;
        ultimoPelaPorta_ = endereco;
        cota_.logada();
    }
    it->second.retido = false;
    return Devida{n, endereco, it->second.erros, 0, false, false};
}

bool ModeloTentativas::tomaFalta() {
    const bool f = falta_ || devida_.has_value();
    falta_ = false;
    devida_.reset();
    return f;
}

}  // namespace eventos
