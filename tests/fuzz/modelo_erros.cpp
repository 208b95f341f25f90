// The model of the bound on error entries of terminal connections.

#include "modelo_erros.h"

#include <algorithm>
#include <iterator>

namespace eventos {

bool ModeloErros::erro(const std::string& endereco) {
    const auto it = enderecos_.find(endereco);
    if (it == enderecos_.end()) {
        enderecos_[endereco] = {agora_, 1, false};
        return true;
    }
    Endereco& e = it->second;
    // Entries at ticks 0, 5 and 9 pass, one at 20 is held back, and the next passes from tick 69.
    if (e.registradas < 3 || agora_ - e.ultima >= 60) {
        e.registradas = std::min(e.registradas + 1, 3);
        e.ultima = agora_;
        e.retidas = false;
        return true;
    }
    e.retidas = true;
    return false;
}

void ModeloErros::tique() {
    ++agora_;
    for (auto it = enderecos_.begin(); it != enderecos_.end();) {
        // An address with something held back is kept, so its count stays at 3 and a later error
        // gets one entry, not three.
        const bool esquece = agora_ - it->second.ultima >= 60 && !it->second.retidas;
        it = esquece ? enderecos_.erase(it) : std::next(it);
    }
}

}  // namespace eventos
