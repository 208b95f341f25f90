// pdvcarga: a site check for the host. Many counter terminals, each from its
// own address, log in and sell at once; every answer of the host is checked
// byte for byte against what its dialogue must send; faults (resets, closes,
// silent terminals and scales, garbage) and a refusal flood on request. With
// --guess, the terminals guess operator codes instead and the report says
// whether the host holds guessing back. In a hostile mode one hostile peer
// (taking places, resets, a lookup or a scale flood) runs while counters
// sell beside it, and the report says what the host did.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/lib/dados_loja.h"
#include "tools/lib/opcoes.h"
#include "tools/pdvcarga/adivinhacao.h"
#include "tools/pdvcarga/carga.h"
#include "tools/pdvcarga/modos.h"
#include "tools/pdvcarga/pdvcarga_opcoes.h"
#include "tools/pdvcarga/produtos.h"

namespace ferramentas::pdvcarga {
namespace {

constexpr int kSaidaDivergencia = 1;

volatile std::sig_atomic_t interrompido = 0;

void aoSinal(int) { interrompido = 1; }

std::filesystem::path diretorioDoPrograma() {
    std::error_code e;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", e);
    return e ? std::filesystem::path(".") : p.parent_path();
}

/// Runs `motor` to its end with a progress line every `progressoMs` (none
/// at 0), prints its report, and answers the exit status: 0 when `ok` says
/// the run passed.
template <typename Motor, typename Aprovado>
int roda(Motor& motor, long progressoMs, Aprovado ok) {
    auto ultima = std::chrono::steady_clock::now();
    while (!interrompido) {
        const int espera = progressoMs > 0 ? static_cast<int>(std::min(progressoMs, 200L)) : 200;
        if (!motor.passo(espera)) break;
        const auto agora = std::chrono::steady_clock::now();
        if (progressoMs > 0 && agora - ultima >= std::chrono::milliseconds(progressoMs)) {
            ultima = agora;
            std::cerr << motor.linhaProgresso() << std::endl;
        }
    }
    std::cout << motor.textoResumo();
    if (interrompido) {
        std::cout << "interrupted before the end\n";
        return kSaidaDivergencia;
    }
    return ok(motor) ? 0 : kSaidaDivergencia;
}

int principal(int argc, char** argv) {
    OpcoesCarga o;
    o.dados = diretorioDadosLoja(diretorioDoPrograma());
    if (const std::optional<int> saida = leOpcoesCarga(argc, argv, o)) return *saida;
    ConfigCarga& c = o.carga;
    std::string erro;
    // Guessing needs no product, unless counters sell beside it.
    const bool soAdivinha = c.adivinha && c.hostil.modo == ModoHostil::Nenhum;
    if (!soAdivinha && !carregaProdutos(o.dados, c.codigos, c.produtos, erro)) {
        std::cerr << "pdvcarga: " << erro << " (see --data-dir)\n";
        return kSaidaUso;
    }
    // What the hostile mode needs of the host's products.
    const ModoDescrito* modo = modoHostil(c.hostil.modo);
    if (modo != nullptr && modo->confereDados != nullptr && !modo->confereDados(o.dados, erro)) {
        std::cerr << "pdvcarga: " << erro << "\n";
        return kSaidaUso;
    }

    std::signal(SIGINT, aoSinal);
    std::signal(SIGTERM, aoSinal);
    std::signal(SIGPIPE, SIG_IGN);
    if (soAdivinha) {
        Adivinhacao adivinhacao(c);
        if (!adivinhacao.inicia(erro)) {
            std::cerr << "pdvcarga: " << erro << "\n";
            return kSaidaUso;
        }
        return roda(adivinhacao, o.progressoMs, [](const Adivinhacao& a) { return a.aprovado(); });
    }
    Carga carga(c);
    if (!carga.inicia(erro)) {
        std::cerr << "pdvcarga: " << erro << "\n";
        return kSaidaUso;
    }
    return roda(carga, o.progressoMs, [](const Carga& k) { return k.aprovado(); });
}

}  // namespace
}  // namespace ferramentas::pdvcarga

int main(int argc, char** argv) { return ferramentas::pdvcarga::principal(argc, argv); }
