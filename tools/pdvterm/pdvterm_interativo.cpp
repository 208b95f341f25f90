/*
 * Runs a session typed by hand: one poll loop serves the host, the keyboard and the signals, and
 * returns the exit status. Host bytes go to the local screen as they come, while each typed byte
 * is either a command to the simulator or goes on to the host. The scale is shared with the
 * connection, so a weight set here changes what the host is answered. The reason for ending is
 * kept until the terminal has been restored and is printed only then.
 */
#include "tools/pdvterm/pdvterm_interativo.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lib/opcoes.h"
#include "tools/pdvterm/roteirista.h"
#include "tools/pdvterm/terminal_local.h"

namespace ferramentas::pdvterm {

namespace {

using Relogio = std::chrono::steady_clock;

// A Ctrl key sends the low five bits of its character: ']' is 0x5d and gives 0x1d, 'W' is 0x57 and
// gives 0x17, 'T' is 0x54 and gives 0x14. These three bytes are taken here and do not reach the
// host.
constexpr char kSair = '\x1d';         // Ctrl-]
constexpr char kMudaPeso = '\x17';     // Ctrl-W
constexpr char kMudaBalanca = '\x14';  // Ctrl-T

// Holds references to the options, the connection and the scale, which must outlive it, and the
// little state of the status line: its size, the last note and a weight being typed.
class Interativo {
public:
    Interativo(const Opcoes& o, Conexao& conexao, Balanca& balanca)
        : opcoes_(o), conexao_(conexao), balanca_(balanca) {}

    int executa() {
        SinaisParaPipe sinais;
        TerminalLocal local;
        if (!local.ativo()) {
            aviso("standard input is not a terminal: use --keys or --script");
            return kSaidaUso;
        }
        TerminalLocal::tamanho(linhas_, colunas_);
        desenhaStatus();
        int saida = laco(sinais);
        // The order matters: the status row is wiped while linhas_ still places it, then the
        // terminal gets its settings back, and only then is the reason printed, so the message
        // comes out on an ordinary terminal.
        apagaStatus();
        local.restaura();
        std::cout << std::flush;
        if (!motivo_.empty()) aviso(motivo_);
        return saida;
    }

private:
    int laco(SinaisParaPipe& sinais) {
        for (;;) {
            const Instante agora = Relogio::now();
            if (!conexao_.despacha(agora)) {
                motivo_ = "the connection failed: " + conexao_.erro();
                return kSaidaConexao;
            }
            // The indexes below follow this order: 0 the host, 1 the keyboard, 2 the signals.
            pollfd p[3] = {{conexao_.fd(), conexao_.eventos(), 0},
                           {STDIN_FILENO, POLLIN, 0},
                           {sinais.fd(), POLLIN, 0}};
            const auto r = conexao_.proximaResposta();
            // The next answer due bounds the wait; when it comes due, poll returns 0 and the next
            // pass sends it through despacha().
            const int n = poll(p, 3, r ? msAte(agora, *r) : -1);
            if (n < 0 && errno != EINTR) {
                motivo_ = std::strerror(errno);
                return kSaidaConexao;
            }
            if (n <= 0) continue;

            if (p[2].revents & POLLIN) {
                // Takes every pending signal until proximo() gives 0. A new window size only
                // redraws; any other signal ends the run with 128 plus its number, as shells
                // report it: SIGTERM, 15, gives 143.
                while (int s = sinais.proximo()) {
                    if (s == SIGWINCH) {
                        TerminalLocal::tamanho(linhas_, colunas_);
                        desenhaStatus();
                        continue;
                    }
                    motivo_ = std::string("ended by signal ") + strsignal(s);
                    return 128 + s;
                }
            }
            if ((p[0].revents & POLLOUT) && !conexao_.escreve()) {
                motivo_ = "the connection failed: " + conexao_.erro();
                return kSaidaConexao;
            }
            // Hang-ups and errors are read too, since le() is what tells a close from a failure.
            if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                std::string bytes;
                std::vector<Entrega> entregas;
                const Conexao::Leitura l = conexao_.le(Relogio::now(), bytes, entregas);
                // Shown before the result is checked, so the host's last words appear even when
                // the connection ends with them.
                escreve(bytes);
                for (const Entrega& e : entregas) {
                    if (e.pedidoBalanca) continue;  // the status line counts requests
                    // Each printed line replaces the note, so the status line shows the last one
                    // only.
                    nota_ = std::string(nomePorta(e.porta)) + ": " + ultimaLinhaDe(e.corpo);
                    if (e.falhaImpressora) nota_ += " (file not written)";
                }
                if (l == Conexao::Leitura::Fechada) {
                    motivo_ = "the host closed the connection";
                    return kSaidaConexao;
                }
                if (l == Conexao::Leitura::Erro) {
                    motivo_ = "the connection failed: " + conexao_.erro();
                    return kSaidaConexao;
                }
                desenhaStatus();
            }
            if (p[1].revents & (POLLIN | POLLHUP)) {
                char buf[256];
                const ssize_t k = read(STDIN_FILENO, buf, sizeof buf);
                // The end of the keyboard's input is an ordinary end, with status 0.
                if (k <= 0) {
                    motivo_ = "standard input closed";
                    return 0;
                }
                // One read may bring several keys, as a paste does; they are handled in order.
                // Ctrl-] is tested before tecla(), so it quits even while a weight is being typed,
                // and the keys after it are dropped.
                for (ssize_t i = 0; i < k; ++i) {
                    if (buf[i] == kSair) return 0;
                    if (!tecla(buf[i])) {
                        motivo_ = "the connection failed: " + conexao_.erro();
                        return kSaidaConexao;
                    }
                }
                desenhaStatus();
            }
        }
    }

    /// One key typed at the local keyboard; false when sending failed.
    bool tecla(char c) {
        // While a weight is being typed no key reaches the host, so this branch cannot fail and
        // returns true. The scale keeps its old weight until Enter; Esc leaves it as it was.
        if (editandoPeso_) {
            if (c == '\r' || c == '\n') {
                balanca_.definePeso(novoPeso_);
                nota_ = "weight set to " + novoPeso_;
                editandoPeso_ = false;
            } else if (c == '\x1b') {
                editandoPeso_ = false;
            } else if ((c == '\b' || c == '\x7f') && !novoPeso_.empty()) {
                // At most ten digits are taken; further ones, and any other character, are
                // ignored.
                novoPeso_.pop_back();
            } else if (c >= '0' && c <= '9' && novoPeso_.size() < 10) {
                novoPeso_ += c;
            }
            return true;
        }
        if (c == kMudaPeso) {
            editandoPeso_ = true;
            novoPeso_.clear();
            return true;
        }
        if (c == kMudaBalanca) {
            balanca_.defineSilenciosa(!balanca_.silenciosa());
            return true;
        }
        if (c == '\x7f') c = '\b';  // Backspace is BS at the counter
        if (c == '\n') c = '\r';    // Enter is CR
        // The view points at the parameter c and is valid only during this call.
        return conexao_.envia(std::string_view(&c, 1));
    }

    void escreve(std::string_view s) {
        // write() may take only part of the text, so the rest is offered again. An interrupted
        // write is repeated; any other failure drops what is left without ending the session.
        while (!s.empty()) {
            const ssize_t w = write(STDOUT_FILENO, s.data(), s.size());
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return;
            s.remove_prefix(static_cast<std::size_t>(w));
        }
    }

    std::string textoStatus() const {
        if (editandoPeso_) {
            return " new weight: " + novoPeso_ + "_   (digits, Enter sets it, Esc cancels)";
        }
        std::string s = " scale " + balanca_.peso() + (balanca_.silenciosa() ? " silent" : "") +
                        ", asked " + std::to_string(balanca_.pedidos()) + " | ";
        if (!nota_.empty()) s += nota_ + " | ";
        s += "^] quit ^W weight ^T scale";
        return s;
    }

    // The status line sits on the local terminal's last row; the cursor and
    // the host's attributes are saved around it (DECSC, DECRC), and it is
    // drawn again after every block from the host, which may have erased it.
    void desenhaStatus() {
        if (opcoes_.semStatus) return;
        std::string t = textoStatus();
        // Cut or padded to exactly the width of the terminal: at 80 columns a text of 50 gets 30
        // blanks. A longer text would wrap, and a shorter one would leave part of the previous
        // status on the row.
        if (static_cast<int>(t.size()) > colunas_) t.resize(static_cast<std::size_t>(colunas_));
        t.resize(static_cast<std::size_t>(colunas_), ' ');
        // The literal is split because \x takes all the hexadecimal digits that follow it: "\x1b7"
        // would be read as the single escape 0x1b7, not as ESC and a 7. The 8 below is apart for
        // the same reason.
        std::string s =
            "\x1b"
            "7";                                         // DECSC
        // Rows count from 1, so linhas_ itself is the last row.
        s += "\x1b[" + std::to_string(linhas_) + ";1H";  // CUP
        s += "\x1b[7m" + t + "\x1b[0m";                  // SGR reverse
        s += "\x1b"
             "8";  // DECRC
        escreve(s);
    }

    void apagaStatus() {
        if (opcoes_.semStatus) return;
        // Clears the last row, returns the cursor to where the host left it and starts a new line,
        // so what is printed next does not run into the host's text.
        escreve(
            "\x1b"
            "7\x1b[" +
            std::to_string(linhas_) +
            ";1H\x1b[2K\x1b"
            "8\r\n");
    }

    const Opcoes& opcoes_;
    Conexao& conexao_;
    Balanca& balanca_;
    int linhas_ = 24;
    int colunas_ = 80;
    bool editandoPeso_ = false;
    std::string novoPeso_;
    std::string nota_;
    // Why the loop ended; empty after Ctrl-], and then no message is printed.
    std::string motivo_;
};

}  // namespace

int executaInterativo(const Opcoes& o, Conexao& conexao, Balanca& balanca) {
    return Interativo(o, conexao, balanca).executa();
}

}  // namespace ferramentas::pdvterm
