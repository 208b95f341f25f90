#include "tools/pdvterm/terminal_local.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace ferramentas::pdvterm {

namespace {

int gEscrita = -1;  // write end of the signal pipe, used by the handler only

void aoSinal(int sinal) {
    // The handler can run between a poll() and the read of its errno: leave
    // errno as the interrupted code had it.
    const int errnoAntes = errno;
    const unsigned char b = static_cast<unsigned char>(sinal);
    // Nothing can be done about a full pipe: a signal is already waiting then.
    if (gEscrita >= 0) (void)!write(gEscrita, &b, 1);
    errno = errnoAntes;
}

constexpr int kSinais[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};

}  // namespace

TerminalLocal::TerminalLocal() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &original_) != 0) return;
    termios raw = original_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ativo_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0;
}

TerminalLocal::~TerminalLocal() { restaura(); }

void TerminalLocal::restaura() {
    if (!ativo_) return;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &original_);
    ativo_ = false;
}

void TerminalLocal::tamanho(int& linhas, int& colunas) {
    winsize w{};
    linhas = 24;
    colunas = 80;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_row > 0 && w.ws_col > 0) {
        linhas = w.ws_row;
        colunas = w.ws_col;
    }
}

SinaisParaPipe::SinaisParaPipe() {
    int p[2];
    if (pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) return;
    leitura_ = p[0];
    gEscrita = p[1];
    struct sigaction sa{};
    sa.sa_handler = aoSinal;
    sigemptyset(&sa.sa_mask);
    for (int s : kSinais) sigaction(s, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

SinaisParaPipe::~SinaisParaPipe() {
    for (int s : kSinais) signal(s, SIG_DFL);
    if (leitura_ >= 0) close(leitura_);
    if (gEscrita >= 0) close(gEscrita);
    gEscrita = -1;
}

int SinaisParaPipe::proximo() {
    unsigned char b = 0;
    if (leitura_ < 0 || read(leitura_, &b, 1) != 1) return 0;
    return b;
}

}  // namespace ferramentas::pdvterm
