#include "modelo_tentativas.h"

namespace eventos {

std::int32_t ModeloTentativas::espera(std::uint32_t seguidos) {
    if (seguidos <= kLivres) return 0;
    const std::uint32_t k = seguidos - kLivres - 1;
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
        return enderecos_.erase(endereco) > 0 ? "right operator code: wrong ones forgotten"
                                              : nullptr;
    }
    if (texto != "NAO ENCONTRADO") return nullptr;
    if (ilegiveis_) {
        ilegiveis_ = false;
        return "operator file unreadable: no wrong code";
    }
    if (devida_) falta_ = true;
    Endereco& e = enderecos_[endereco];
    ++e.seguidos;
    e.espera = espera(e.seguidos);
    e.enter = false;
    e.talvez = e.espera > 0 && bloco_.find('\r') != std::string_view::npos;
    if (e.espera == 0) return "wrong operator code, answered at once";
    const bool comeca = e.seguidos == kLivres + 1;
    if (comeca || agora_ - e.ultimaEntrada >= 60) {
        e.ultimaEntrada = agora_;
        devida_ = Devida{n, endereco, e.seguidos, e.espera, comeca};
    }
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
    for (auto& [endereco, e] : enderecos_) {
        if (e.espera <= 0) continue;
        if (--e.espera != 0) continue;
        if (e.enter || e.talvez) fins.push_back({endereco, e.enter});
        e.enter = false;
        e.talvez = false;
    }
    return fins;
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

bool ModeloTentativas::tomaFalta() {
    const bool f = falta_ || devida_.has_value();
    falta_ = false;
    devida_.reset();
    return f;
}

}  // namespace eventos
