#pragma once

#include <termios.h>

namespace ferramentas::pdvterm {

/// The local terminal in raw mode for as long as the object lives: every key
/// arrives as typed, byte for byte (Enter as CR, no signals from Ctrl-C), and
/// output passes unchanged. The settings found at the start are put back by
/// the destructor, on every way out.
class TerminalLocal {
public:
    TerminalLocal();
    ~TerminalLocal();
    TerminalLocal(const TerminalLocal&) = delete;
    TerminalLocal& operator=(const TerminalLocal&) = delete;

    /// False when standard input is not a terminal or its mode cannot be set.
    bool ativo() const { return ativo_; }
    /// Puts the saved settings back now (the destructor does it too).
    void restaura();
    /// Rows and columns of the local terminal (24 by 80 when unknown).
    static void tamanho(int& linhas, int& colunas);

private:
    termios original_{};
    bool ativo_ = false;
};

/// SIGINT, SIGTERM, SIGHUP and SIGWINCH turned into bytes on a pipe, so a
/// poll loop sees them and can leave through its normal way out. SIGPIPE is
/// ignored (a write to a closed connection reports an error instead).
class SinaisParaPipe {
public:
    SinaisParaPipe();
    ~SinaisParaPipe();
    SinaisParaPipe(const SinaisParaPipe&) = delete;
    SinaisParaPipe& operator=(const SinaisParaPipe&) = delete;

    /// The end to poll for reading.
    int fd() const { return leitura_; }
    /// The next signal number that arrived, or 0 when none is waiting.
    int proximo();

private:
    int leitura_ = -1;
};

}  // namespace ferramentas::pdvterm
