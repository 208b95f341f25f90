// The coverage summary: the counts, their printing at exit, and what turns
// them on.

#include "resumo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "eventos.h"
#include "invariantes.h"
#include "terminal/terminais.h"

namespace eventos {

namespace {

// Tallies what fuzz inputs reach in one process-wide record and prints it to stderr at normal
// exit. The counting functions do nothing until iniciaResumo turns the record on. From then on
// contaEntrada has to open each input, because it clears the per-slot memory from which
// observaEstado tells a step from a repeat. contaEnvio feeds observaEstado too, so a send also
// counts as a sighting of its state.
struct Resumo {
    bool ativo = false;
    std::uint64_t entradas = 0;
    std::uint64_t eventos = 0;
    std::map<int, std::uint64_t> estados;                          // estado seen
    std::map<std::pair<int, int>, std::uint64_t> passos;           // estado -> next estado seen
    std::map<std::string, std::uint64_t> caminhos;                 // events and error paths
    std::map<std::string, std::uint64_t> envios;                   // kinds of sends
    std::array<int, TabelaTerminais::kMaxTerminais + 1> ultimo{};  // last estado seen, per slot
};

Resumo& resumo() {
    static Resumo r;
    return r;
}

void imprimeResumo() {
    const Resumo& r = resumo();
    std::fprintf(stderr, "\n== core summary: %llu inputs, %llu events\n",
                 static_cast<unsigned long long>(r.entradas),
                 static_cast<unsigned long long>(r.eventos));
    std::fprintf(stderr, "-- dialogue states seen (estado: times)\n");
    for (const auto& [e, n] : r.estados) {
        std::fprintf(stderr, "   %3d: %llu\n", e, static_cast<unsigned long long>(n));
    }
    std::fprintf(stderr, "-- dialogue steps seen (estado -> estado: times)\n");
    for (const auto& [p, n] : r.passos) {
        std::fprintf(stderr, "   %3d -> %3d: %llu\n", p.first, p.second,
                     static_cast<unsigned long long>(n));
    }
    std::fprintf(stderr, "-- events and paths (times)\n");
    for (const auto& [c, n] : r.caminhos) {
        std::fprintf(stderr, "   %-44s %llu\n", c.c_str(), static_cast<unsigned long long>(n));
    }
    std::fprintf(stderr, "-- sends by kind (times)\n");
    for (const auto& [c, n] : r.envios) {
        std::fprintf(stderr, "   %-44s %llu\n", c.c_str(), static_cast<unsigned long long>(n));
    }
}

}  // namespace

void conta(const std::string& caminho) {
    if (resumo().ativo) ++resumo().caminhos[caminho];
}

// `n` indexes the slots unchecked, so it must lie in 0..kMaxTerminais. States 3, 3, 7 on one slot
// count 3 twice, 7 once and the step 3 -> 7 once.
void observaEstado(int n, int estado) {
    Resumo& r = resumo();
    if (!r.ativo) return;
    ++r.estados[estado];
    if (r.ultimo[static_cast<std::size_t>(n)] != estado) {
        // A negative entry means nothing seen yet in this input, so the first state makes no step.
        if (r.ultimo[static_cast<std::size_t>(n)] >= 0)
            ++r.passos[{r.ultimo[static_cast<std::size_t>(n)], estado}];
        r.ultimo[static_cast<std::size_t>(n)] = estado;
    }
}

void contaEnvio(int n, int estado, std::string_view texto) {
    if (!resumo().ativo) return;
    observaEstado(n, estado);
    std::string tipo;
    if (texto == "\x1b[?24h\x1b[5i\x05\x1b[4i") {
        tipo = "scale request (frame ENQ)";
    } else if (texto.find(kLiga) != std::string_view::npos) {
        // Only the first six bytes form the key, so frames that differ later share a line.
        tipo = "print frame " + visivel(texto.substr(0, 6));
    } else if (texto.size() == 1) {
        tipo = "echo of one byte";
    } else if (texto.size() > 24) {
        tipo = "long text";
    } else {
        // Short texts, from 2 to 24 bytes, and the empty one each get their own line.
        tipo = visivel(texto);
    }
    ++resumo().envios[tipo];
}

void contaEntrada() {
    if (resumo().ativo) {
        ++resumo().entradas;
        resumo().ultimo.fill(-1);
    }
}

void contaEvento() {
    if (resumo().ativo) ++resumo().eventos;
}

void iniciaResumo() {
    if (std::getenv("PDV_FUZZ_RESUMO") == nullptr) return;
    resumo().ativo = true;
    // Registered after resumo() has built its static, so the handler runs before the maps are
    // destroyed; a run ended by abort prints nothing.
    std::atexit(imprimeResumo);
}

}  // namespace eventos
