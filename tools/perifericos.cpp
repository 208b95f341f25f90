/*
 * Plays the devices behind the terminal's ports: each frame passed to entrega goes either to the
 * scale or to the printer of its port. The returned Entrega carries the scale's reply or the
 * printer's failure flag.
 */
#include "tools/perifericos.h"

#include <fstream>

namespace pdvterm {

namespace {

constexpr char kEnq = '\x05';
constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';

// An empty directory gives an empty path, which recebe takes as having no file to write.
std::filesystem::path arquivoDe(const std::filesystem::path& diretorio, Porta porta) {
    if (diretorio.empty()) return {};
    return diretorio / (std::string(nomePorta(porta)) + ".txt");
}

}  // namespace

std::optional<std::string> Balanca::responde() {
    // Counted before the silence check, so unanswered requests count too.
    ++pedidos_;
    if (silenciosa_) return std::nullopt;
    std::string r;
    r += kStx;
    r += peso_;
    r += kEtx;
    return r;
}

// Each call starts a new line, and text left without a line end still counts: "AB\r\nCD" leaves
// "CD". The empty piece between CR and LF changes nothing.
bool Impressora::recebe(std::string_view corpo) {
    // The last line that has something to show; CR and LF end lines.
    std::string linha;
    for (char c : corpo) {
        if (c == '\r' || c == '\n') {
            if (!linha.empty()) ultimaLinha_ = linha;
            linha.clear();
        } else {
            const auto u = static_cast<unsigned char>(c);
            // Control bytes become dots in the remembered line only; the file gets the body
            // unchanged.
            linha += (u < 32 || u == 127) ? '.' : c;
        }
    }
    if (!linha.empty()) ultimaLinha_ = linha;

    if (arquivo_.empty()) return true;
    std::ofstream f(arquivo_, std::ios::binary | std::ios::app);
    f.write(corpo.data(), static_cast<std::streamsize>(corpo.size()));
    // Closing flushes the buffer, so a late write error shows in the state tested next.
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
    // The body must be exactly one byte; an ENQ within longer data goes to the printer.
    if (quadro.porta == Porta::Serial0 && quadro.corpo.size() == 1 && quadro.corpo[0] == kEnq) {
        e.pedidoBalanca = true;
        e.resposta = balanca_.responde();
        return e;
    }
    e.falhaImpressora = !impressora(quadro.porta).recebe(quadro.corpo);
    // Set even when the file write failed; scale requests return earlier and leave it alone.
    ultimaImpressa_ = quadro.porta;
    return e;
}

}  // namespace pdvterm
