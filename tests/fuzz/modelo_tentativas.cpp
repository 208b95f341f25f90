#include "modelo_tentativas.h"

namespace eventos {

std::int32_t ModeloTentativas::espera(std::uint32_t contados) {
    if (contados <= kLivres) return 0;
    const std::uint32_t k = contados - kLivres - 1;
    return k >= 6 ? 320 : 5 << k;
}

const char* ModeloTentativas::enviado(int n, const std::string& endereco, std::string_view texto) {
    if (n < 1 || n > 32) return nullptr;
    const auto slot = static_cast<std::size_t>(n);
    if (texto == "OPERADOR: ") {
        emLogin_[slot] = true;
        return nullptr;
    }
    if (texto == "PRODUTO: " && emLogin_[slot]) {
        emLogin_[slot] = false;
        const auto it = enderecos_.find(endereco);
        if (it == enderecos_.end()) return nullptr;
        // Its entry comes when the code is checked, before this prompt.
        if (it->second.retido) falta_ = true;
        return "right operator code: wrong ones still counted";
    }
    if (texto != "NAO ENCONTRADO") return nullptr;
    if (ilegiveis_) {
        ilegiveis_ = false;
        return "operator file unreadable: no wrong code";
    }
    if (devida_) falta_ = true;
    Endereco& e = enderecos_[endereco];
    ++e.contados;
    ++e.erros;
    e.quietos = 0;
    e.espera = espera(e.contados);
    e.enter = false;
    e.talvez = e.espera > 0 && bloco_.find('\r') != std::string_view::npos;
    if (e.espera == 0) return "wrong operator code, answered at once";
    const bool comeca = !e.esperou;
    if (comeca || agora_ - e.ultimaEntrada >= 60) {
        e.ultimaEntrada = agora_;
        devida_ = Devida{n, endereco, e.erros, e.espera, comeca};
    }
    e.esperou = true;
    e.retido = true;
    return e.espera == 320 ? "wrong operator code held back, wait at its cap"
                           : "wrong operator code held back";
}

bool ModeloTentativas::bloqueado(const std::string& endereco, bool naoEncontrado,
                                 std::string_view bloco) {
    if (!naoEncontrado || bloco.find('\r') == std::string_view::npos) return false;
    enderecos_[endereco].enter = true;
    return true;
}

std::vector<ModeloTentativas::Fim> ModeloTentativas::tique() {
    ++agora_;
    std::vector<Fim> fins;
    for (auto it = enderecos_.begin(); it != enderecos_.end();) {
        Endereco& e = it->second;
        if (e.espera > 0 && --e.espera == 0) {
            if (e.enter || e.talvez) fins.push_back({it->first, e.enter});
            e.enter = false;
            e.talvez = false;
        }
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
    return it != enderecos_.end() && it->second.espera > 0;
}

std::optional<ModeloTentativas::Devida> ModeloTentativas::tomaDevida() {
    std::optional<Devida> d;
    d.swap(devida_);
    return d;
}

std::optional<ModeloTentativas::Devida> ModeloTentativas::acerto(int n,
                                                                 const std::string& endereco) {
    const auto it = enderecos_.find(endereco);
    if (it == enderecos_.end() || !it->second.retido) return std::nullopt;
    it->second.retido = false;
    return Devida{n, endereco, it->second.erros, 0, false};
}

bool ModeloTentativas::tomaFalta() {
    const bool f = falta_ || devida_.has_value();
    falta_ = false;
    devida_.reset();
    return f;
}

}  // namespace eventos
