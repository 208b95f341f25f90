#pragma once

// `Glimpa`, `Gescreve`, `Gposcur`, `Gecoa` and `GpedePeso` keep their names
// from the design: see "Names kept from the design" in docs/development.md.

#include <cstdint>
#include <string>
#include <string_view>

#include "interfaces/conjunto_sockets.h"
#include "terminal/terminais.h"

/// Auxiliary ports of a terminal that a pass-through frame can address.
enum class PortaAuxiliar : std::uint8_t { Serial0, Serial1, Paralela };

/// Escape sequences the host sends, named by what they do.
namespace seq {
inline constexpr std::string_view kCursorHome = "\x1b[H";          // CUP, no parameters
inline constexpr std::string_view kApagaAteFimTela = "\x1b[J";     // ED, to end of screen
inline constexpr std::string_view kApagaAteFimLinha = "\x1b[K";    // EL, to end of line
inline constexpr std::string_view kImpressoraLiga = "\x1b[5i";     // MC 5, printer controller on
inline constexpr std::string_view kImpressoraDesliga = "\x1b[4i";  // MC 4, printer controller off
inline constexpr std::string_view kCsi = "\x1b[";                  // CSI, opens a control sequence
inline constexpr char kFinalPosicaoCursor = 'H';  // CUP final byte, after row;column
// The port selectors are the terminal's own, on its private mode 24: each
// names the auxiliary port that the pass-through after it reaches.
inline constexpr std::string_view kSelecionaSerial0 = "\x1b[?24h";   // DECSET 24: serial port 0
inline constexpr std::string_view kSelecionaSerial1 = "\x1b[?24r";   // CSI ?24 r: serial port 1
inline constexpr std::string_view kSelecionaParalela = "\x1b[?24l";  // DECRST 24: parallel port
inline constexpr std::string_view kPedidoPeso = "\x05";          // ENQ, the scale request's body
inline constexpr std::string_view kApagaAnterior = "\x08 \x08";  // BS SP BS, rubs out one character
}  // namespace seq

/// Cursor to row `linha`, column `coluna` (CUP), each written "#00", that is
/// with at least two digits. Pure: builds the bytes, sends nothing.
std::string posicaoCursor(std::int64_t linha, std::int64_t coluna);

/// The pass-through frame: port selector, printer controller on, the body
/// unchanged, printer controller off. Pure: builds the bytes, sends nothing.
std::string quadroPassagem(PortaAuxiliar porta, std::string_view corpo);

/// The five screen commands. Each works on the terminal `terminalAtual`, builds
/// its whole byte string and hands it to that connection in exactly one send;
/// an empty string puts nothing on the wire.
class ComandosTela {
public:
    ComandosTela(TabelaTerminais& tabela, ConjuntoSockets& sockets)
        : tabela_(tabela), sockets_(sockets) {}

    /// Cursor home, then erase to the end of the screen.
    void Glimpa();
    /// Sends `texto` unchanged.
    void Gescreve(std::string_view texto);
    /// Sends the current `tecla` unchanged (the field editor's echo).
    void Gecoa();
    /// Asks the scale on serial port 0 for a weight: the frame with body ENQ.
    void GpedePeso();
    /// Cursor to row `linha`, column `coluna` (a text read as a number), each
    /// written with at least two digits.
    void Gposcur(std::int64_t linha, std::string_view coluna);
    /// Sends a whole pre-built byte string in one send (used for print frames).
    void envia(std::string_view bytes);

private:
    TabelaTerminais& tabela_;
    ConjuntoSockets& sockets_;
};
