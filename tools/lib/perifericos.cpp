/*
 * Plays the devices behind the terminal's ports. entrega() takes a body pulled from the host's
 * stream, gives it to the scale or to the printer of its port, and reports the outcome in an
 * Entrega. Sending the scale's answer is left to the caller. The scale belongs to the caller too
 * and must outlive Perifericos, which keeps only a reference.
 */
#include "tools/lib/perifericos.h"

#include <fstream>

namespace ferramentas {

namespace {

constexpr char kEnq = '\x05';
constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';

std::filesystem::path arquivoDe(const std::filesystem::path& diretorio, Porta porta) {
    if (diretorio.empty()) return {};
    return diretorio / (std::string(nomePorta(porta)) + ".txt");
}

}  // namespace

std::optional<std::string> Balanca::responde() {
    ++pedidos_;
    if (silenciosa_) return std::nullopt;
    std::string r;
    r += kStx;
    r += peso_;
    r += kEtx;
    return r;
}

std::string ultimaLinhaDe(std::string_view texto) {
    std::string ultima;
    std::string linha;
    for (char c : texto) {
        if (c == '\r' || c == '\n') {
            // In "A\r\n" the CR stores "A" and the LF then finds an empty line, which must not
            // replace it.
            if (!linha.empty()) ultima = linha;
            linha.clear();
        } else {
            // Where char is signed, bytes from 128 up would be negative and turn into dots.
            const auto u = static_cast<unsigned char>(c);
            linha += (u < 32 || u == 127) ? '.' : c;
        }
    }
    return linha.empty() ? ultima : linha;
}

bool Impressora::recebe(std::string_view corpo) {
    if (std::string l = ultimaLinhaDe(corpo); !l.empty()) ultimaLinha_ = std::move(l);
    if (arquivo_.empty()) return true;
    std::ofstream f(arquivo_, std::ios::binary | std::ios::app);
    f.write(corpo.data(), static_cast<std::streamsize>(corpo.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in the result.
    f.close();
    return static_cast<bool>(f);
}

Perifericos::Perifericos(Balanca& balanca, const std::filesystem::path& diretorio)
    : balanca_(balanca),
      serial0_(arquivoDe(diretorio, Porta::Serial0)),
      serial1_(arquivoDe(diretorio, Porta::Serial1)),
      paralela_(arquivoDe(diretorio, Porta::Paralela)) {}

Impressora& Perifericos::impressora(Porta porta) {
    switch (porta) {
        case Porta::Serial0:
            return serial0_;
        case Porta::Serial1:
            return serial1_;
        case Porta::Paralela:
            return paralela_;
    }
    return paralela_;
}

Entrega Perifericos::entrega(const Quadro& quadro) {
    Entrega e;
    e.porta = quadro.porta;
    e.corpo = quadro.corpo;
    if (quadro.porta == Porta::Serial0 && quadro.corpo.size() == 1 && quadro.corpo[0] == kEnq) {
        e.pedidoBalanca = true;
        e.resposta = balanca_.responde();
        e.numeroPedido = balanca_.pedidos();
        // A request to the scale is not printed, so ultimaImpressa_ keeps its earlier value.
        return e;
    }
    e.falhaImpressora = !impressora(quadro.porta).recebe(quadro.corpo);
    ultimaImpressa_ = quadro.porta;
    return e;
}

}  // namespace ferramentas
