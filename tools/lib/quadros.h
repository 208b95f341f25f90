#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ferramentas {

/// The auxiliary ports of the simulated terminal.
enum class Porta : std::uint8_t { Serial0, Serial1, Paralela };

/// File-name-like name of a port: "serial0", "serial1", "parallel".
std::string_view nomePorta(Porta porta);

/// The port selector that picks `porta` for the frames that follow:
/// ESC "[?24h" serial 0, ESC "[?24r" serial 1, ESC "[?24l" parallel.
std::string_view seletorPorta(Porta porta);

/// One whole pass-through frame as the host sends it: the port's selector,
/// printer controller on (MC 5), `corpo`, printer controller off (MC 4).
std::string quadro(Porta porta, std::string_view corpo);

/// One pass-through body, as the terminal hands it to the device on a port.
struct Quadro {
    Porta porta;
    std::string corpo;
};

/// What one block of host output turns into: the bytes the screen shows, and
/// the pass-through bodies completed inside the block, in order.
struct Separado {
    std::string tela;
    std::vector<Quadro> quadros;
};

/// Takes pass-through frames out of the host's byte stream, as the terminal
/// does: a port selector (see `seletorPorta`) picks the port and is not
/// shown; printer controller on
/// (ESC "[5i", MC 5) sends every following byte to that port until printer
/// controller off (ESC "[4i", MC 4). The state carries over between blocks, so
/// a frame split anywhere across reads is still recognised. Ordinary output is
/// held back only while the bytes at the end of a block can still start one of
/// these sequences.
class ExtratorQuadros {
public:
    /// Feeds one block of bytes as received from the host.
    Separado alimenta(std::string_view bytes);

    /// Screen bytes held back as a possible start of a sequence (at most 5).
    const std::string& pendente() const { return pendente_; }
    /// True between printer controller on and off.
    bool emPassagem() const { return emPassagem_; }
    /// The port the last selector chose; the parallel port before any.
    Porta portaSelecionada() const { return porta_; }

private:
    void normal(char c, Separado& saida);
    void passagem(char c, Separado& saida);

    Porta porta_ = Porta::Paralela;
    bool emPassagem_ = false;
    std::string pendente_;       // normal mode: bytes matching a sequence's start
    std::string corpo_;          // pass-through mode: the body so far
    std::size_t fimCasado_ = 0;  // pass-through mode: bytes of ESC "[4i" matched
};

}  // namespace ferramentas
