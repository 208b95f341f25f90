#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tools/lib/quadros.h"

namespace ferramentas {

/// The scale wired to serial port 0. It answers an ENQ with STX, the weight
/// text and ETX, unless it has been made silent.
class Balanca {
public:
    Balanca(std::string peso, bool silenciosa) : peso_(std::move(peso)), silenciosa_(silenciosa) {}

    /// One request: the answer to send back, or nothing while silent. Every
    /// request is counted, answered or not.
    std::optional<std::string> responde();

    const std::string& peso() const { return peso_; }
    void definePeso(std::string peso) { peso_ = std::move(peso); }
    bool silenciosa() const { return silenciosa_; }
    void defineSilenciosa(bool silenciosa) { silenciosa_ = silenciosa; }
    /// Requests received so far.
    int pedidos() const { return pedidos_; }

private:
    std::string peso_;
    bool silenciosa_;
    int pedidos_ = 0;
};

/// A printer on one port: appends every body it receives, byte for byte, to
/// its file (when it has one) and remembers the last line for a status line.
class Impressora {
public:
    /// `arquivo` empty: the printer keeps no paper, only its last line.
    explicit Impressora(std::filesystem::path arquivo = {}) : arquivo_(std::move(arquivo)) {}

    /// Prints one body. False when the file could not be written.
    bool recebe(std::string_view corpo);

    const std::filesystem::path& arquivo() const { return arquivo_; }
    /// The last non-empty line printed, for display (see `ultimaLinhaDe`).
    const std::string& ultimaLinha() const { return ultimaLinha_; }

private:
    std::filesystem::path arquivo_;
    std::string ultimaLinha_;
};

/// The last line of `texto` that is not empty, CR and LF ending lines, with
/// other control characters shown as '.'.
std::string ultimaLinhaDe(std::string_view texto);

/// What a pass-through body did.
struct Entrega {
    Porta porta = Porta::Paralela;
    std::string corpo;                    // the body as it arrived
    bool pedidoBalanca = false;           // an ENQ for the scale on serial 0
    int numeroPedido = 0;                 // which request to the scale it was
    std::optional<std::string> resposta;  // the scale's answer to send back
    bool falhaImpressora = false;         // a printer could not write its file
};

/// The devices on the terminal's ports: the scale and a printer on serial 0
/// (a body of ENQ alone is the scale's, any other body is printed), a printer
/// on serial 1 and one on the parallel port.
class Perifericos {
public:
    /// `diretorio` empty: the printers keep no files. Otherwise the files are
    /// serial0.txt, serial1.txt and parallel.txt in it.
    Perifericos(Balanca& balanca, const std::filesystem::path& diretorio);

    Entrega entrega(const Quadro& quadro);

    Balanca& balanca() { return balanca_; }
    Impressora& impressora(Porta porta);
    /// The port that printed last (nothing printed yet: none).
    std::optional<Porta> ultimaImpressa() const { return ultimaImpressa_; }

private:
    Balanca& balanca_;
    Impressora serial0_;
    Impressora serial1_;
    Impressora paralela_;
    std::optional<Porta> ultimaImpressa_;
};

}  // namespace ferramentas
