#include "net/recusas.h"

#include <iterator>

void RecusasRecentes::tique() {
    ++agora_;
    // An address whose minute is over and that has nothing left to report
    // would be logged anew at its next refusal anyway: forget it.
    for (auto it = enderecos_.begin(); it != enderecos_.end();) {
        it = vencida(it->second) && it->second.omitidas == 0 ? enderecos_.erase(it) : std::next(it);
    }
}

bool RecusasRecentes::abreEspaco() {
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

std::uint64_t RecusasRecentes::tomaOutros() {
    if (outros_.omitidas == 0 || !vencida(outros_)) return 0;
    const std::uint64_t n = outros_.omitidas;
    outros_ = {agora_, 0};
    return n;
}

RecusasRecentes::Decisao RecusasRecentes::recusa(const std::string& endereco) {
    if (const auto it = enderecos_.find(endereco); it != enderecos_.end()) {
        Entrada& e = it->second;
        if (!vencida(e)) {
            ++e.omitidas;
            return {};
        }
        const std::uint64_t omitidas = e.omitidas;
        e = {agora_, 0};
        return {true, omitidas, tomaOutros()};
    }
    if (enderecos_.size() < kMaxEnderecos || abreEspaco()) {
        enderecos_[endereco] = {agora_, 0};
        return {true, 0, tomaOutros()};
    }
    // No room: the address shares the entry of every address left out.
    if (!vencida(outros_)) {
        ++outros_.omitidas;
        return {};
    }
    const std::uint64_t n = outros_.omitidas;
    outros_ = {agora_, 0};
    return {true, 0, n};
}
