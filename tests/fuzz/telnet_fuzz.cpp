// The telnet side of a connection (net/qt/telnet_passivo.cpp): however a
// terminal's stream is cut into reads, the dialogue gets the same keys and
// the terminal the same answers as from the whole stream at once; the
// answers are whole negotiation commands within their bound, a refusal at
// most once per option and side; a stream without a telnet command passes
// untouched; and what the host sends a telnet client reads back as it was.
//
// Input: one byte that picks the cut points, then the stream.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/qt/telnet_passivo.h"

namespace {

constexpr unsigned char kIac = 255;

struct Resultado {
    std::string teclas;
    std::string respostas;
    bool ativo = false;
};

void falha(const char* oque) {
    std::fprintf(stderr, "telnet_fuzz: %s\n", oque);
    std::abort();
}

/// Feeds the stream cut before every position where `corta` says so.
template <typename Corta>
Resultado emPedacos(std::string_view fluxo, Corta corta) {
    TelnetPassivo t;
    Resultado r;
    std::size_t inicio = 0;
    for (std::size_t i = 1; i <= fluxo.size(); ++i) {
        if (i < fluxo.size() && !corta(i)) continue;
        t.recebe(fluxo.substr(inicio, i - inicio), r.teclas, r.respostas);
        inicio = i;
    }
    r.ativo = t.ativo();
    return r;
}

bool iguais(const Resultado& a, const Resultado& b) {
    return a.teclas == b.teclas && a.respostas == b.respostas && a.ativo == b.ativo;
}

/// Whether a plain scan finds a telnet command in the stream (IAC IAC is
/// data and is stepped over whole), and whether the stream ends in an IAC
/// whose meaning is still open.
struct Varredura {
    bool comando = false;
    bool iacNoFim = false;
};

Varredura varre(std::string_view fluxo) {
    Varredura v;
    for (std::size_t i = 0; i < fluxo.size(); ++i) {
        if (static_cast<unsigned char>(fluxo[i]) != kIac) continue;
        if (i + 1 == fluxo.size()) {
            v.iacNoFim = true;
            break;
        }
        const auto c = static_cast<unsigned char>(fluxo[i + 1]);
        if (c == kIac) {
            ++i;
        } else if (c >= 240) {
            v.comando = true;
            break;
        }
    }
    return v;
}

void confereRespostas(const std::string& respostas) {
    if (respostas.size() > TelnetPassivo::kMaxBytesRespostas) falha("answers past their bound");
    if (respostas.size() % 3 != 0) falha("an answer that is no whole command");
    // Refusals (WONT, DONT) of an option the host never agrees to, per side.
    std::array<int, 256> wont{};
    std::array<int, 256> dont{};
    for (std::size_t k = 0; k < respostas.size(); k += 3) {
        const auto iac = static_cast<unsigned char>(respostas[k]);
        const auto verbo = static_cast<unsigned char>(respostas[k + 1]);
        const auto opcao = static_cast<unsigned char>(respostas[k + 2]);
        if (iac != kIac || verbo < 251) falha("an answer that is no negotiation");
        const bool acordadaNossa = opcao == 1 || opcao == 3;  // ECHO, SGA
        const bool acordadaDele = opcao == 3;                 // SGA
        if (verbo == 251 && !acordadaNossa) falha("WILL of an option the host refuses");
        if (verbo == 253 && !acordadaDele) falha("DO of an option the host refuses");
        if (verbo == 252 && !acordadaNossa && ++wont[opcao] > 1) falha("WONT sent twice");
        if (verbo == 254 && !acordadaDele && ++dont[opcao] > 1) falha("DONT sent twice");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho == 0) return 0;
    const unsigned passo = dados[0] % 16 + 1;
    const std::string_view fluxo(reinterpret_cast<const char*>(dados + 1), tamanho - 1);

    const Resultado inteiro = emPedacos(fluxo, [](std::size_t) { return false; });
    const Resultado porByte = emPedacos(fluxo, [](std::size_t) { return true; });
    const Resultado cortado = emPedacos(fluxo, [&](std::size_t i) {
        return static_cast<unsigned char>(fluxo[i - 1]) % passo == 0 || i % (passo + 3) == 0;
    });
    if (!iguais(inteiro, porByte)) falha("a byte at a time differs from the whole stream");
    if (!iguais(inteiro, cortado)) falha("cut into reads differs from the whole stream");

    confereRespostas(inteiro.respostas);
    if (inteiro.teclas.size() > fluxo.size()) falha("more keys than bytes received");

    const Varredura v = varre(fluxo);
    if (v.comando != inteiro.ativo) falha("telnet on without a command, or off with one");
    if (!v.comando) {
        // Raw: every byte passes, but an IAC at the end whose meaning is open.
        const std::string_view esperado = fluxo.substr(0, fluxo.size() - (v.iacNoFim ? 1 : 0));
        if (inteiro.teclas != esperado) falha("a raw stream was changed");
        if (!inteiro.respostas.empty()) falha("a raw terminal was answered");
    }

    // What the host sends reads back as it was on the client's side (here
    // another passive side made telnet by a NOP), CRs aside, which the
    // client's Enter rules fold.
    std::string texto(fluxo);
    std::erase(texto, '\r');
    TelnetPassivo host;
    std::string nada;
    host.recebe("\xff\xf1", nada, nada);
    std::string fio;
    host.envia(texto, fio);
    TelnetPassivo cliente;
    std::string lido;
    cliente.recebe("\xff\xf1", lido, nada);
    cliente.recebe(fio, lido, nada);
    if (lido != texto) falha("a send to a telnet client did not read back as it was");
    return 0;
}
