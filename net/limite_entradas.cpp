#include "net/limite_entradas.h"

#include <iterator>

void LimiteEntradas::tique() {
    ++agora_;
    // An address whose minute is over and that has nothing left to report
    // starts afresh: forget it.
    for (auto it = enderecos_.begin(); it != enderecos_.end();) {
        it = vencida(it->second) && it->second.omitidas == 0 ? enderecos_.erase(it) : std::next(it);
    }
}

bool LimiteEntradas::abreEspaco() {
    auto maisAntiga = enderecos_.end();
    for (auto it = enderecos_.begin(); it != enderecos_.end(); ++it) {
        if (vencida(it->second) &&
            (maisAntiga == enderecos_.end() || it->second.desde < maisAntiga->second.desde)) {
            maisAntiga = it;
        }
    }
    if (maisAntiga == enderecos_.end()) return false;
    outros_.omitidas += maisAntiga->second.omitidas;
    enderecos_.erase(maisAntiga);
    return true;
}

std::uint64_t LimiteEntradas::tomaOutros() {
    if (outros_.omitidas == 0 || !vencida(outros_)) return 0;
    const std::uint64_t n = outros_.omitidas;
    outros_ = {agora_, 0, 0};
    return n;
}

LimiteEntradas::Decisao LimiteEntradas::pede(const std::string& endereco) {
    if (const auto it = enderecos_.find(endereco); it != enderecos_.end()) {
        Entrada& e = it->second;
        if (e.registradas < livres_) {
            // Still among its free entries: nothing can be held back yet.
            ++e.registradas;
            e.desde = agora_;
            return {true, 0, tomaOutros()};
        }
        if (!vencida(e)) {
            ++e.omitidas;
            return {};
        }
        const std::uint64_t omitidas = e.omitidas;
        e.desde = agora_;
        e.omitidas = 0;
        return {true, omitidas, tomaOutros()};
    }
    if (enderecos_.size() < kMaxEnderecos || abreEspaco()) {
        enderecos_[endereco] = {agora_, 1, 0};
        return {true, 0, tomaOutros()};
    }
    // No room: the address shares the entry of every address left out.
    if (!vencida(outros_)) {
        ++outros_.omitidas;
        return {};
    }
    const std::uint64_t n = outros_.omitidas;
    outros_ = {agora_, 0, 0};
    return {true, 0, n};
}
