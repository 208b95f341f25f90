#include "terminal/editor_campo.h"

#include <string>

namespace {

constexpr char NUL = 0;
constexpr char STX = 2;
constexpr char ETX = 3;
constexpr char BS = 8;
constexpr char CR = 13;
constexpr char ESC = 27;

/// Mask character at 1-based position p, or 0 outside the mask.
char mascaraEm(const std::string& mascara, int p) {
    if (p < 1 || p > static_cast<int>(mascara.size())) return 0;
    return mascara[static_cast<std::size_t>(p - 1)];
}

/// Characters of the scale's answer kept in `campo`: the weight is read from
/// characters 2 to 6 of what was collected, so the rest of a longer answer is
/// dropped as it comes, and no answer that never ends can grow the field.
constexpr std::size_t kRespostaMaxima = 16;

/// Empties a text and gives back its memory (`clear` keeps the capacity).
void esvazia(std::string& s) { std::string().swap(s); }

bool ehSeparador(char m) { return m == '.' || m == '/'; }
bool ehDigito(char c) { return c >= '0' && c <= '9'; }
bool ehMaiuscula(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

void EditorCampo::ecoa(std::string_view texto) {
    tabela_.tecla.assign(texto);
    tela_.Gecoa();
}

std::int16_t EditorCampo::Gget(std::string_view formato) {
    Terminal& t = tabela_.atual();
    if (t.editando != 0) return 0;
    t.formatoCampo.assign(formato);
    t.posicao = 1;
    esvazia(t.campo);
    t.editando = 1;
    return 1;
}

std::int16_t EditorCampo::Gtrtecla() {
    Terminal& t = tabela_.atual();
    // Only a single received character is a key; the empty text that `tecla`
    // holds before any data has arrived acts like the idle tick. `editando` is
    // not tested, on purpose: the wait after "NAO ENCONTRADO" relies on it.
    if (tabela_.tecla.size() != 1) return 0;
    const char k = tabela_.tecla[0];

    if (k == NUL) return 0;

    if (k == ESC) {
        if (t.posicao == 1) {
            esvazia(t.campo);
            t.campo.push_back(ESC);
            t.editando = 0;
            return 1;
        }
        while (t.posicao > 1) {
            ecoa(seq::kApagaAnterior);
            --t.posicao;
        }
        esvazia(t.campo);
        return 0;
    }

    if (k == BS) {
        if (t.posicao <= 1) return 0;
        if (ehSeparador(mascaraEm(t.formatoCampo, t.posicao - 1))) {
            tela_.Gecoa();  // the BS key itself: step back over the separator
            --t.posicao;
        }
        --t.posicao;
        const auto manter = static_cast<std::size_t>(t.posicao > 1 ? t.posicao - 1 : 0);
        if (t.campo.size() > manter) t.campo.resize(manter);
        ecoa(seq::kApagaAnterior);
        return 0;
    }

    if (k == CR) {
        t.editando = 0;
        return 1;
    }

    const char m = mascaraEm(t.formatoCampo, t.posicao);
    switch (m) {
        case ETX:
            if (k == ETX) {
                t.quantidade = t.campo;
                t.editando = 0;
                return 1;
            }
            if (k != STX && t.campo.size() < kRespostaMaxima) t.campo.push_back(k);
            return 0;
        case 'X':
            break;
        case '9':
            if (k == '.') {
                ajusta_ponto();
                return passoFinal();
            }
            if (!ehDigito(k) && k != '/') return 0;
            break;
        case 'A':
            if (!ehMaiuscula(k)) return 0;
            break;
        case '*':
            if (!ehDigito(k)) return 0;
            t.campo.push_back(k);
            ++t.posicao;
            ecoa("*");
            return passoFinal();
        default:
            return 0;  // a separator, another character, or past the end
    }
    t.campo.push_back(k);
    ++t.posicao;
    tela_.Gecoa();  // echo the key as typed
    return passoFinal();
}

std::int16_t EditorCampo::passoFinal() {
    Terminal& t = tabela_.atual();
    if (t.posicao == static_cast<int>(t.formatoCampo.size()) + 1) {
        t.editando = 0;
        return 1;
    }
    const char m = mascaraEm(t.formatoCampo, t.posicao);
    if (ehSeparador(m)) {
        // The separator is shown and kept in `campo`, so that `campo` always
        // holds one character per mask position passed.
        t.campo.push_back(m);
        ++t.posicao;
        ecoa(std::string(1, m));
    }
    return 0;
}

void EditorCampo::ajusta_ponto() {
    Terminal& t = tabela_.atual();
    const std::string& mascara = t.formatoCampo;
    if (mascara.size() < 2) return;
    // The first "." up to the last position but one.
    const auto ponto = mascara.find('.');
    if (ponto == std::string::npos || ponto + 1 >= mascara.size()) return;
    const int i = static_cast<int>(ponto) + 1;
    // Past the decimal point the integer part is complete: a second "." does nothing.
    if (t.posicao > i) return;

    const int brancos = (i - 1) - static_cast<int>(t.campo.size());
    std::string s(brancos > 0 ? static_cast<std::size_t>(brancos) : 0, ' ');
    s += t.campo;
    for (int p = t.posicao; p > 1; --p) ecoa("\x08");
    t.posicao = static_cast<std::int16_t>(i);
    tela_.Gescreve(s);
    t.campo = s;
}
