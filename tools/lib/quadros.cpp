#include "tools/lib/quadros.h"

#include <array>

namespace ferramentas {

namespace {

constexpr std::string_view kImpressoraLiga = "\x1b[5i";     // MC 5, printer controller on
constexpr std::string_view kImpressoraDesliga = "\x1b[4i";  // MC 4, printer controller off

struct Seletor {
    std::string_view bytes;
    Porta porta;
};
constexpr std::array<Seletor, 3> kSeletores = {{
    {"\x1b[?24h", Porta::Serial0},
    {"\x1b[?24r", Porta::Serial1},
    {"\x1b[?24l", Porta::Paralela},
}};

bool comecaCom(std::string_view sequencia, std::string_view prefixo) {
    return sequencia.substr(0, prefixo.size()) == prefixo;
}

}  // namespace

std::string_view nomePorta(Porta porta) {
    switch (porta) {
        case Porta::Serial0:
            return "serial0";
        case Porta::Serial1:
            return "serial1";
        case Porta::Paralela:
            return "parallel";
    }
    return "parallel";
}

std::string_view seletorPorta(Porta porta) {
    for (const Seletor& s : kSeletores) {
        if (s.porta == porta) return s.bytes;
    }
    return kSeletores.back().bytes;
}

std::string quadro(Porta porta, std::string_view corpo) {
    std::string q(seletorPorta(porta));
    q += kImpressoraLiga;
    q += corpo;
    q += kImpressoraDesliga;
    return q;
}

Separado ExtratorQuadros::alimenta(std::string_view bytes) {
    Separado saida;
    saida.tela.reserve(bytes.size() + pendente_.size());
    for (char c : bytes) {
        if (emPassagem_) {
            passagem(c, saida);
        } else {
            normal(c, saida);
        }
    }
    return saida;
}

void ExtratorQuadros::normal(char c, Separado& saida) {
    if (pendente_.empty() && c != '\x1b') {
        saida.tela += c;
        return;
    }
    pendente_ += c;
    if (pendente_ == kImpressoraLiga) {
        pendente_.clear();
        emPassagem_ = true;
        corpo_.clear();
        fimCasado_ = 0;
        return;
    }
    bool prefixo = comecaCom(kImpressoraLiga, pendente_);
    for (const Seletor& s : kSeletores) {
        if (pendente_ == s.bytes) {
            pendente_.clear();
            porta_ = s.porta;
            return;
        }
        prefixo = prefixo || comecaCom(s.bytes, pendente_);
    }
    if (prefixo) return;
    // Not one of ours: the held bytes are ordinary output. The last byte may
    // itself open a new sequence (an ESC), so it is looked at again.
    pendente_.pop_back();
    saida.tela += pendente_;
    pendente_.clear();
    normal(c, saida);
}

void ExtratorQuadros::passagem(char c, Separado& saida) {
    if (c == kImpressoraDesliga[fimCasado_]) {
        if (++fimCasado_ == kImpressoraDesliga.size()) {
            saida.quadros.push_back({porta_, std::move(corpo_)});
            corpo_.clear();
            fimCasado_ = 0;
            emPassagem_ = false;
        }
        return;
    }
    // ESC "[4i" cannot overlap itself, so a broken match is body, and only an
    // ESC can start the next attempt.
    corpo_.append(kImpressoraDesliga.substr(0, fimCasado_));
    fimCasado_ = 0;
    if (c == kImpressoraDesliga[0]) {
        fimCasado_ = 1;
    } else {
        corpo_ += c;
    }
}

}  // namespace ferramentas
