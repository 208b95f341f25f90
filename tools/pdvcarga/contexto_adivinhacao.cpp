#include "tools/pdvcarga/contexto_adivinhacao.h"

namespace ferramentas::pdvcarga {

std::uint64_t ResumoAdivinhacao::respostas() const {
    std::uint64_t n = 0;
    for (const AdivinhoVisto& t : terminais) n += t.respostas;
    return n;
}

std::uint64_t ResumoAdivinhacao::encontrados() const {
    std::uint64_t n = 0;
    for (const AdivinhoVisto& t : terminais) n += t.encontrados;
    return n;
}

std::uint64_t ResumoAdivinhacao::conhecidos() const {
    std::uint64_t n = 0;
    for (const AdivinhoVisto& t : terminais) n += t.conhecidos;
    return n;
}

std::uint64_t ResumoAdivinhacao::esperas() const {
    std::uint64_t n = 0;
    for (const AdivinhoVisto& t : terminais) n += t.esperas;
    return n;
}

}  // namespace ferramentas::pdvcarga
