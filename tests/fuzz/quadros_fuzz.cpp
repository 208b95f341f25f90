// The simulator's pass-through frame extractor: however the host's stream is
// cut into reads, the screen gets the same bytes and every device the same
// bodies as from the whole stream at once, and both agree with a plain
// reference that scans the whole stream.
//
// Input: one byte that picks the cut points, then the stream.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lib/quadros.h"

namespace {

using ferramentas::ExtratorQuadros;
using ferramentas::Porta;
using ferramentas::Quadro;

/// What a whole stream leaves behind: screen bytes, completed bodies and the
/// state at its end.
struct Resultado {
    std::string tela;
    std::vector<Quadro> quadros;
    std::string pendente;
    bool emPassagem = false;
    Porta porta = Porta::Paralela;
};

bool iguais(const std::vector<Quadro>& a, const std::vector<Quadro>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].porta != b[k].porta || a[k].corpo != b[k].corpo) return false;
    }
    return true;
}

void falha(const char* oque) {
    std::fprintf(stderr, "quadros_fuzz: %s\n", oque);
    std::abort();
}

/// Feeds the stream cut before every position where `corta` says so.
template <typename Corta>
Resultado emPedacos(std::string_view fluxo, Corta corta) {
    ExtratorQuadros e;
    Resultado r;
    std::size_t inicio = 0;
    for (std::size_t i = 1; i <= fluxo.size(); ++i) {
        if (i < fluxo.size() && !corta(i)) continue;
        const ferramentas::Separado s = e.alimenta(fluxo.substr(inicio, i - inicio));
        r.tela += s.tela;
        r.quadros.insert(r.quadros.end(), s.quadros.begin(), s.quadros.end());
        inicio = i;
    }
    if (fluxo.empty()) {
        const ferramentas::Separado s = e.alimenta({});
        if (!s.tela.empty() || !s.quadros.empty()) falha("an empty read produced output");
    }
    r.pendente = e.pendente();
    r.emPassagem = e.emPassagem();
    r.porta = e.portaSelecionada();
    return r;
}

/// The reference: at each position of the whole stream, outside a frame, a
/// port selector or MC 5 is taken out, bytes that could still begin one at
/// the very end are held, anything else is screen output; inside a frame the
/// body runs to the first MC 4.
Resultado referencia(std::string_view fluxo) {
    struct Seletor {
        std::string_view bytes;
        Porta porta;
    };
    const Seletor seletores[] = {{"\x1b[?24h", Porta::Serial0},
                                 {"\x1b[?24r", Porta::Serial1},
                                 {"\x1b[?24l", Porta::Paralela}};
    const std::string_view liga = "\x1b[5i";
    const std::string_view desliga = "\x1b[4i";
    Resultado r;
    std::size_t i = 0;
    while (i < fluxo.size()) {
        const std::string_view resto = fluxo.substr(i);
        if (resto.substr(0, liga.size()) == liga) {
            const std::size_t fim = fluxo.find(desliga, i + liga.size());
            if (fim == std::string_view::npos) {
                r.emPassagem = true;  // the body goes on after the stream
                return r;
            }
            r.quadros.push_back(
                {r.porta, std::string(fluxo.substr(i + liga.size(), fim - i - liga.size()))});
            i = fim + desliga.size();
            continue;
        }
        bool tomado = false;
        for (const Seletor& s : seletores) {
            if (resto.substr(0, s.bytes.size()) == s.bytes) {
                r.porta = s.porta;
                i += s.bytes.size();
                tomado = true;
                break;
            }
        }
        if (tomado) continue;
        bool comeco = liga.substr(0, resto.size()) == resto;
        for (const Seletor& s : seletores)
            comeco = comeco || s.bytes.substr(0, resto.size()) == resto;
        if (comeco) {
            r.pendente = std::string(resto);
            return r;
        }
        r.tela += fluxo[i++];
    }
    return r;
}

void confere(const Resultado& a, const Resultado& b, const char* como) {
    if (a.tela != b.tela) falha(como);
    if (!iguais(a.quadros, b.quadros)) falha(como);
    if (a.pendente != b.pendente || a.emPassagem != b.emPassagem || a.porta != b.porta) {
        falha(como);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho == 0) return 0;
    const unsigned semente = dados[0];
    const std::string_view fluxo(reinterpret_cast<const char*>(dados + 1), tamanho - 1);

    const Resultado inteiro = emPedacos(fluxo, [](std::size_t) { return false; });
    confere(inteiro, referencia(fluxo), "the whole stream differs from the reference");
    confere(emPedacos(fluxo, [](std::size_t) { return true; }), inteiro,
            "a byte at a time differs from the whole stream");
    // Cut points from the first byte: a small generator, so that the fuzzer
    // steers them.
    std::uint32_t x = semente * 2654435761u + 1;
    const unsigned passo = semente % 13 + 1;
    confere(emPedacos(fluxo,
                      [&](std::size_t) {
                          x = x * 1103515245u + 12345u;
                          return (x >> 16) % passo == 0;
                      }),
            inteiro, "reads cut at the chosen points differ from the whole stream");
    return 0;
}
