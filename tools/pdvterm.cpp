// pdvterm: a counter terminal without the hardware. It connects to the host
// as a networked VT100-class terminal does, shows the host's screen output,
// sends keys, and plays the devices on the terminal's ports: the scale on
// serial port 0 and a printer on each port.

#include <getopt.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/conexao.h"
#include "tools/perifericos.h"
#include "tools/quadros.h"
#include "tools/roteirista.h"
#include "tools/roteiro.h"
#include "tools/tela_virtual.h"
#include "tools/terminal_local.h"

namespace pdvterm {
namespace {

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kSaidaUso = 2;  // bad options or script

// The simulator's own keys are single control bytes because the keyboard is read byte by byte.
// Interactive mode takes them out of the input, so they do not reach the host.
constexpr char kSair = '\x1d';         // Ctrl-]
constexpr char kMudaPeso = '\x17';     // Ctrl-W
constexpr char kMudaBalanca = '\x14';  // Ctrl-T

constexpr std::string_view kAjuda = R"(usage: pdvterm [options]

Connects to the host as a counter terminal. Without --keys or --script it is
interactive: keys go to the host as typed (Backspace as BS, Enter as CR) and the
host's output shows here. Keys of the simulator itself:
  Ctrl-]  quit      Ctrl-W  new weight (digits, Enter)      Ctrl-T  scale on/off

  --host NAME          host to connect to (localhost)
  --port N             host's port (1001)
  --bind ADDR          local address to connect from (127.0.0.2, ...): each
                       address counts as a terminal of its own
  --weight TEXT        what the scale answers, between STX and ETX (01234)
  --silent-scale       the scale does not answer
  --scale-delay MS     time the scale takes to answer (300)
  --printer-dir DIR    printers append what they get to DIR/serial0.txt,
                       DIR/serial1.txt and DIR/parallel.txt
  --keys TEXT          type TEXT and end (a script of one "keys" line)
  --script FILE        run the script in FILE ("-" for standard input)
  --key-delay MS       time between keys typed by a script (100)
  --settle MS          at the end of a script, read on until the host has been
                       quiet this long, then print the screen (300)
  --connect-timeout MS give up connecting after this long (5000)
  --no-status          interactive: no status line at the bottom
  -v, --verbose        script: report the scale's requests and printed lines
                       on standard error
  -h, --help           this text

Script: one directive a line; blank lines and lines starting with # are skipped.
  keys TEXT        type TEXT, one key at a time
  send TEXT        send TEXT in one block
  sleep MS         pause
  wait TEXT        wait until a row of the screen shows TEXT
  wait-asks N      wait until the scale has been asked N times in all
  timeout MS       how long later waits may take (10000)
  screen [TITLE]   print the screen
  weight TEXT      the scale's answer from now on
  scale on|off     the scale answers, or stays silent
TEXT runs to the end of the line; in double quotes it keeps its blanks. Key
texts know \r \n \e \b \t \\ \< \xHH, <enter> <esc> <bs> <tab> <lf> <stx>
<etx> <enq>, and <pause MS>.
Exit status: 0 done, 1 host not reached or connection lost, 2 bad usage,
3 a wait timed out.
)";

// The defaults repeat what the help text promises, so change both together. The long fields are
// milliseconds. `teclas` and `roteiro` are optional because their presence, not their content,
// selects script mode.
struct Opcoes {
    std::string host = "localhost";
    std::string porta = "1001";
    std::string local;
    std::string peso = "01234";
    bool silenciosa = false;
    long atrasoBalanca = 300;
    std::string dirImpressoras;
    std::optional<std::string> teclas;
    std::optional<std::string> roteiro;
    long intervaloTeclas = 100;
    long assentamento = 300;
    long prazoConexao = 5000;
    bool semStatus = false;
    bool verboso = false;
};

// Uses standard error, which keeps messages apart from the screens a script prints on standard
// output.
void aviso(std::string_view msg) { std::cerr << "pdvterm: " << msg << std::endl; }

/// Control bytes written out, for messages.
std::string visivel(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string r;
    for (char c : s) {
        // Where char is signed, a byte such as 0xE3 would be negative and give a wrong index into
        // kHex. As unsigned it splits into 14 and 3 and is written \xE3.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') {
            r += "\\r";
        } else if (c == '\n') {
            r += "\\n";
        } else if (u < 32 || u >= 127) {
            r += "\\x";
            r += kHex[u >> 4];
            r += kHex[u & 15];
        } else {
            r += c;
        }
    }
    return r;
}

// Takes a whole, non-negative decimal number and nothing after it: "300" passes, while "", "300ms"
// and "-1" do not. `v` is overwritten even on failure, so it must not be used then.
bool leNumero(const char* s, long& v) {
    char* fim = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so an old ERANGE
    // would refuse a good number.
    errno = 0;
    v = std::strtol(s, &fim, 10);
    return errno == 0 && fim != s && *fim == '\0' && v >= 0;
}

/// Reads the options; false with `saida` set when the program must end.
bool leOpcoes(int argc, char** argv, Opcoes& o, int& saida) {
    // Values from 256 on cannot collide with the characters getopt_long returns for short options,
    // such as 'v', 'h' and '?'.
    enum {
        kHost = 256,
        kPorta,
        kLocal,
        kPeso,
        kSilenciosa,
        kAtraso,
        kDir,
        kTeclas,
        kRoteiro,
        kIntervalo,
        kAssenta,
        kPrazo,
        kSemStatus
    };
    // getopt_long finds the end of the table by the entry of zeros, which must stay last.
    static const option longas[] = {
        {"host", required_argument, nullptr, kHost},
        {"port", required_argument, nullptr, kPorta},
        {"bind", required_argument, nullptr, kLocal},
        {"weight", required_argument, nullptr, kPeso},
        {"silent-scale", no_argument, nullptr, kSilenciosa},
        {"scale-delay", required_argument, nullptr, kAtraso},
        {"printer-dir", required_argument, nullptr, kDir},
        {"keys", required_argument, nullptr, kTeclas},
        {"script", required_argument, nullptr, kRoteiro},
        {"key-delay", required_argument, nullptr, kIntervalo},
        {"settle", required_argument, nullptr, kAssenta},
        {"connect-timeout", required_argument, nullptr, kPrazo},
        {"no-status", no_argument, nullptr, kSemStatus},
        {"verbose", no_argument, nullptr, 'v'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // Reads `optarg`, which getopt_long has just set, so it may be called only from the case of an
    // option that takes an argument.
    auto numero = [&](const char* nome, long& v) {
        if (leNumero(optarg, v)) return true;
        aviso(std::string("--") + nome + " needs a whole number of milliseconds, not \"" + optarg +
              "\"");
        return false;
    };
    int c;
    while ((c = getopt_long(argc, argv, "vh", longas, nullptr)) != -1) {
        bool ok = true;
        switch (c) {
            case kHost:
                o.host = optarg;
                break;
            case kPorta:
                o.porta = optarg;
                break;
            case kLocal:
                o.local = optarg;
                break;
            case kPeso:
                o.peso = optarg;
                break;
            case kSilenciosa:
                o.silenciosa = true;
                break;
            case kAtraso:
                ok = numero("scale-delay", o.atrasoBalanca);
                break;
            case kDir:
                o.dirImpressoras = optarg;
                break;
            case kTeclas:
                o.teclas = optarg;
                break;
            case kRoteiro:
                o.roteiro = optarg;
                break;
            case kIntervalo:
                ok = numero("key-delay", o.intervaloTeclas);
                break;
            case kAssenta:
                ok = numero("settle", o.assentamento);
                break;
            case kPrazo:
                ok = numero("connect-timeout", o.prazoConexao);
                break;
            case kSemStatus:
                o.semStatus = true;
                break;
            case 'v':
                o.verboso = true;
                break;
            case 'h':
                std::cout << kAjuda;
                // Help ends the program too, but as a success: false here means stop, and `saida`
                // carries the status.
                saida = 0;
                return false;
            // An unknown option or a missing argument. getopt_long has already printed its own
            // message, so just the hint to the help follows.
            default:
                ok = false;
        }
        if (!ok) {
            std::cerr << "Try 'pdvterm --help'.\n";
            saida = kSaidaUso;
            return false;
        }
    }
    // After the loop `optind` is the first argument that is no option, and this program takes
    // none.
    if (optind < argc) {
        aviso(std::string("unexpected argument \"") + argv[optind] + "\"");
        saida = kSaidaUso;
        return false;
    }
    // Later code relies on at most one of the two being set when it picks the parser and the
    // prefix of error messages.
    if (o.teclas && o.roteiro) {
        aviso("--keys and --script cannot be used together");
        saida = kSaidaUso;
        return false;
    }
    return true;
}

/// Milliseconds from now until `t`, rounded up, for poll(); never negative.
int msAte(Instante agora, Instante t) {
    if (t <= agora) return 0;
    // With 1500 microseconds left, (1500 + 999) / 1000 gives 2. Rounding down would wake poll()
    // before the moment has come, and the loop would spin with a timeout of 0 until then.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t - agora).count();
    return static_cast<int>((us + 999) / 1000);
}

/// The connection to the host: splits what arrives into screen bytes and
/// device bodies, hands the bodies to the devices and sends the scale's
/// answers back when their time has come.
class Ligacao : public CanalHost {
public:
    // Fechada is the host's orderly close; Erro is a failed read whose text is then in erro().
    enum class Leitura { Dados, Fechada, Erro };

    // Takes over `fd`, which the destructor closes; the caller must not close it. `perifericos` is
    // kept by reference and must outlive this object.
    Ligacao(int fd, Perifericos& perifericos, milliseconds atraso)
        : fd_(fd), perifericos_(perifericos), atraso_(atraso) {}
    ~Ligacao() { close(fd_); }
    // A copy would hold the same descriptor, and the second destructor would close it again.
    Ligacao(const Ligacao&) = delete;
    Ligacao& operator=(const Ligacao&) = delete;

    int fd() const { return fd_; }

    /// Reads one block. Screen bytes are added to `tela`, what the devices
    /// did to `entregas`.
    Leitura le(Instante agora, std::string& tela, std::vector<Entrega>& entregas) {
        char buf[4096];
        ssize_t n;
        do {
            n = recv(fd_, buf, sizeof buf, 0);
        } while (n < 0 && errno == EINTR);
        // recv returns 0 once the host has closed its side and everything it sent before has been
        // read, so no output is lost by ending here.
        if (n == 0) return Leitura::Fechada;
        if (n < 0) {
            erro_ = std::strerror(errno);
            return Leitura::Erro;
        }
        // A block can end at any byte of the stream, even inside a device body, so one extractor
        // is fed all blocks for as long as the connection lasts.
        Separado s = extrator_.alimenta(std::string_view(buf, static_cast<std::size_t>(n)));
        tela += s.tela;
        for (const Quadro& q : s.quadros) {
            Entrega e = perifericos_.entrega(q);
            // The answer is queued instead of sent, so the scale's delay never holds up the
            // screen. With the default delay, a request read at time T is answered from T + 300 ms
            // on. The text is copied because the caller still gets the whole Entrega for its
            // messages.
            if (e.resposta) respostas_.push_back({agora + atraso_, *e.resposta});
            entregas.push_back(std::move(e));
        }
        return Leitura::Dados;
    }

    bool envia(std::string_view bytes) override {
        if (escreveTudo(fd_, bytes.data(), bytes.size())) return true;
        // errno is turned into text at once, before another call can change it.
        erro_ = std::strerror(errno);
        return false;
    }

    /// Sends every scale answer that is due; false when the send failed.
    bool despacha(Instante agora) {
        // Looking at the front is enough: the delay is the same for each answer and the clock does
        // not go back, so the queue is ordered by time. An answer leaves the queue after it was
        // sent.
        while (!respostas_.empty() && respostas_.front().first <= agora) {
            if (!envia(respostas_.front().second)) return false;
            respostas_.pop_front();
        }
        return true;
    }

    // When the next answer falls due, so that the loops can limit their poll(); empty means there
    // is no answer to wait for.
    std::optional<Instante> proximaResposta() const {
        if (respostas_.empty()) return std::nullopt;
        return respostas_.front().first;
    }

    std::string erro() const override { return erro_; }

private:
    int fd_;
    ExtratorQuadros extrator_;
    Perifericos& perifericos_;
    milliseconds atraso_;
    // Answers waiting for their time, earliest first. Giving answers different delays would break
    // that order, on which despacha and proximaResposta depend.
    std::deque<std::pair<Instante, std::string>> respostas_;
    std::string erro_;
};

/// What a device did, for the messages of --verbose.
std::string textoEntrega(const Entrega& e) {
    // A request without an answer is a scale that was set silent; the number is the count of
    // requests so far.
    if (e.pedidoBalanca) {
        std::string s = "scale asked (" + std::to_string(e.numeroPedido) + ")";
        s += e.resposta ? ", answers " + visivel(*e.resposta) : ", silent";
        return s;
    }
    return "printed on " + std::string(nomePorta(e.porta)) + ": " + visivel(e.corpo);
}

// ---------------------------------------------------------------- script mode

/// Waits for the host's data or for the runner's next time, and tells the
/// runner what happened, until it ends the run.
int executaRoteiro(std::vector<Passo> passos, const Opcoes& o, Ligacao& ligacao, Balanca& balanca,
                   Perifericos& perifericos) {
    // The runner gets its clock, output and message function from here, and sends through the
    // CanalHost side of `ligacao`. It does no waiting of its own: this loop sleeps for it.
    Roteirista r(
        std::move(passos), {o.intervaloTeclas, o.assentamento}, ligacao, balanca,
        [] { return Relogio::now(); }, std::cout, [](const std::string& m) { aviso(m); });
    for (;;) {
        // Due answers go out before the runner takes its next step, and both happen before the
        // wait is worked out, since either may change what to wait for.
        if (!ligacao.despacha(Relogio::now())) return r.perdida("the connection failed");
        if (const std::optional<int> fim = r.avanca()) return *fim;
        std::optional<Instante> acorda = r.acorda();
        if (auto resposta = ligacao.proximaResposta()) {
            // The earlier of the two moments wins: with the next key in 100 ms and a scale answer
            // in 40 ms, poll() wakes after 40.
            acorda = acorda ? std::min(*acorda, *resposta) : *resposta;
        }

        pollfd p{ligacao.fd(), POLLIN, 0};
        // The clock is read again because the steps above took time. With nothing scheduled, -1
        // waits until the host sends something.
        const int espera = acorda ? msAte(Relogio::now(), *acorda) : -1;
        const int n = poll(&p, 1, espera);
        if (n < 0 && errno != EINTR) return r.perdida(std::strerror(errno));
        // A timeout or a signal brought no data; the next round sends or types whatever has fallen
        // due.
        if (n <= 0) continue;

        std::string bytes;
        std::vector<Entrega> entregas;
        // With one descriptor there is no need to look at `revents`: a hang-up or an error also
        // makes poll() return, and the read then tells which it was.
        const Ligacao::Leitura l = ligacao.le(Relogio::now(), bytes, entregas);
        // The runner sees the new screen bytes before the next avanca, so a wait can be met by
        // this very block.
        r.recebe(bytes);
        if (o.verboso) {
            for (const Entrega& e : entregas) aviso(textoEntrega(e));
        }
        // A printer file that cannot be written is told even without --verbose, because the output
        // would otherwise go missing unnoticed.
        for (const Entrega& e : entregas) {
            if (e.falhaImpressora) {
                aviso("cannot write " + perifericos.impressora(e.porta).arquivo().string());
            }
        }
        if (l == Ligacao::Leitura::Fechada) return r.fechada();
        if (l == Ligacao::Leitura::Erro) return r.perdida(ligacao.erro());
    }
}

// ----------------------------------------------------------- interactive mode

class Interativo {
public:
    // Keeps references to all three arguments, so they must live until executa returns.
    Interativo(const Opcoes& o, Ligacao& ligacao, Balanca& balanca)
        : opcoes_(o), ligacao_(ligacao), balanca_(balanca) {}

    // Sets up the local terminal, runs the loop and puts the terminal back. laco leaves its reason
    // for ending in motivo_, which is printed last, after the status line is gone and the terminal
    // restored, so that it shows as ordinary text.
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
        apagaStatus();
        local.restaura();
        std::cout << std::flush;
        if (!motivo_.empty()) aviso(motivo_);
        return saida;
    }

private:
    // One thread serves the host, the keyboard and the signals through a single poll(). Each round
    // sends due scale answers first, then handles signals, host output and keys in that order. The
    // return value is the program's exit status.
    int laco(SinaisParaPipe& sinais) {
        for (;;) {
            const Instante agora = Relogio::now();
            if (!ligacao_.despacha(agora)) {
                motivo_ = "the connection failed: " + ligacao_.erro();
                return kSaidaConexao;
            }
            // The tests of `revents` below go by position: 0 is the host, 1 the keyboard, 2 the
            // signals.
            pollfd p[3] = {
                {ligacao_.fd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}, {sinais.fd(), POLLIN, 0}};
            const auto r = ligacao_.proximaResposta();
            const int n = poll(p, 3, r ? msAte(agora, *r) : -1);
            if (n < 0 && errno != EINTR) {
                motivo_ = std::strerror(errno);
                return kSaidaConexao;
            }
            // After a timeout or an interruption there is nothing to read; going round again sends
            // the answer that has fallen due.
            if (n <= 0) continue;

            if (p[2].revents & POLLIN) {
                // Several signals may have gathered, so they are taken until proximo returns 0. A
                // resize redraws and goes on; any other signal ends the session.
                while (int s = sinais.proximo()) {
                    if (s == SIGWINCH) {
                        TerminalLocal::tamanho(linhas_, colunas_);
                        desenhaStatus();
                        continue;
                    }
                    motivo_ = std::string("ended by signal ") + strsignal(s);
                    // The shell's convention for a death by signal: SIGTERM, 15, gives 143.
                    return 128 + s;
                }
            }
            // POLLHUP and POLLERR must lead to a read as well. If they were passed over, poll()
            // would return at once each time and the loop would spin without ever noticing the
            // lost connection.
            if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                std::string bytes;
                std::vector<Entrega> entregas;
                const Ligacao::Leitura l = ligacao_.le(Relogio::now(), bytes, entregas);
                // The host's bytes go out unchanged, before the status line is drawn again over
                // whatever they did to the last row.
                escreve(bytes);
                for (const Entrega& e : entregas) {
                    if (e.pedidoBalanca) continue;  // the status line counts requests
                    // Just the last line printed fits the status line, and each later print
                    // replaces it.
                    nota_ = std::string(nomePorta(e.porta)) + ": " + ultimaLinhaDe(e.corpo);
                    if (e.falhaImpressora) nota_ += " (file not written)";
                }
                if (l == Ligacao::Leitura::Fechada) {
                    motivo_ = "the host closed the connection";
                    return kSaidaConexao;
                }
                if (l == Ligacao::Leitura::Erro) {
                    motivo_ = "the connection failed: " + ligacao_.erro();
                    return kSaidaConexao;
                }
                desenhaStatus();
            }
            if (p[1].revents & (POLLIN | POLLHUP)) {
                char buf[256];
                const ssize_t k = read(STDIN_FILENO, buf, sizeof buf);
                if (k <= 0) {
                    motivo_ = "standard input closed";
                    return 0;
                }
                for (ssize_t i = 0; i < k; ++i) {
                    // Tested before tecla, so it quits even while a weight is being typed. Keys
                    // earlier in the same block have been handled by then; later ones are dropped.
                    if (buf[i] == kSair) return 0;
                    if (!tecla(buf[i])) {
                        motivo_ = "the connection failed: " + ligacao_.erro();
                        return kSaidaConexao;
                    }
                }
                desenhaStatus();
            }
        }
    }

    /// One key typed at the local keyboard; false when sending failed.
    bool tecla(char c) {
        // While a weight is typed no key reaches the host. Ctrl-W, 5, 0, 0, Enter sets "500"; Esc
        // leaves the old weight in force. Bytes that are neither digits nor editing keys are
        // ignored.
        if (editandoPeso_) {
            if (c == '\r' || c == '\n') {
                balanca_.definePeso(novoPeso_);
                nota_ = "weight set to " + novoPeso_;
                editandoPeso_ = false;
            } else if (c == '\x1b') {
                editandoPeso_ = false;
            } else if ((c == '\b' || c == '\x7f') && !novoPeso_.empty()) {
                // The emptiness test in the condition matters, as pop_back on an empty string is
                // undefined.
                novoPeso_.pop_back();
            } else if (c >= '0' && c <= '9' && novoPeso_.size() < 10) {
                novoPeso_ += c;
            }
            return true;
        }
        if (c == kMudaPeso) {
            editandoPeso_ = true;
            // Each edit starts from nothing, so digits left by a cancelled one do not come back.
            novoPeso_.clear();
            return true;
        }
        if (c == kMudaBalanca) {
            balanca_.defineSilenciosa(!balanca_.silenciosa());
            return true;
        }
        if (c == '\x7f') c = '\b';  // Backspace is BS at the counter
        if (c == '\n') c = '\r';    // Enter is CR
        // The view points at the local `c`, which lives until envia returns. Each key is sent as
        // its own block, as a person typing would send it.
        return ligacao_.envia(std::string_view(&c, 1));
    }

    // Writes straight to the descriptor, so host output and status line appear in the order of the
    // calls. write may take part of the bytes, hence the loop. If output fails the rest is dropped
    // and the session goes on.
    void escreve(std::string_view s) {
        while (!s.empty()) {
            const ssize_t w = write(STDOUT_FILENO, s.data(), s.size());
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return;
            s.remove_prefix(static_cast<std::size_t>(w));
        }
    }

    // With weight 01234 and two requests this gives " scale 01234, asked 2 | ^] quit ^W weight ^T
    // scale". During an edit the prompt takes the place of all that.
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
        // Cut so that it cannot run on past the last row, then padded to the full width so that no
        // older, longer text shows through. A text of 50 characters on 80 columns gets 30 blanks.
        if (static_cast<int>(t.size()) > colunas_) t.resize(static_cast<std::size_t>(colunas_));
        t.resize(static_cast<std::size_t>(colunas_), ' ');
        // The literal is split because a hex escape takes every hex digit that follows: written
        // together, the 7 would become part of the escape.
        std::string s =
            "\x1b"
            "7";                                         // DECSC
        s += "\x1b[" + std::to_string(linhas_) + ";1H";  // CUP
        s += "\x1b[7m" + t + "\x1b[0m";                  // SGR reverse
        s += "\x1b"
             "8";  // DECRC
        escreve(s);
    }

    void apagaStatus() {
        if (opcoes_.semStatus) return;
        // Erases the status row, returns to the host's cursor position and starts a new line for
        // what comes next. The carriage return is written out because the terminal has not been
        // restored yet at this point.
        escreve(
            "\x1b"
            "7\x1b[" +
            std::to_string(linhas_) +
            ";1H\x1b[2K\x1b"
            "8\r\n");
    }

    const Opcoes& opcoes_;
    Ligacao& ligacao_;
    Balanca& balanca_;
    // Starting values; executa asks for the real size before the first drawing, and each SIGWINCH
    // asks again.
    int linhas_ = 24;
    int colunas_ = 80;
    // While this is true, tecla edits novoPeso_ instead of sending, and the status line shows the
    // prompt.
    bool editandoPeso_ = false;
    std::string novoPeso_;
    std::string nota_;
    // Why the session ended. It stays empty when the user quits with Ctrl-], and then no message
    // is printed.
    std::string motivo_;
};

// Checks everything local before connecting: options, script, printer directory. A mistake in any
// of them ends the program without the host ever seeing a terminal.
int principal(int argc, char** argv) {
    Opcoes o;
    int saida = 0;
    if (!leOpcoes(argc, argv, o, saida)) return saida;

    std::vector<Passo> passos;
    try {
        if (o.teclas) {
            passos = leTeclas(*o.teclas);
        } else if (o.roteiro) {
            std::ostringstream texto;
            if (*o.roteiro == "-") {
                // Standard input is read to its end before the connection is made, so a script
                // piped in slowly delays the start, not the run.
                texto << std::cin.rdbuf();
            } else {
                std::ifstream f(*o.roteiro, std::ios::binary);
                if (!f) {
                    aviso("cannot read script " + *o.roteiro);
                    return kSaidaUso;
                }
                texto << f.rdbuf();
            }
            passos = leRoteiro(texto.str());
        }
    } catch (const ErroRoteiro& e) {
        // Without --keys the text came from --script, so `roteiro` is set whenever it is read
        // here.
        aviso(std::string(o.teclas ? "--keys: " : *o.roteiro + ": ") + e.what());
        return kSaidaUso;
    }

    if (!o.dirImpressoras.empty()) {
        std::error_code ec;
        // With an error_code the call reports failure without throwing, and a directory that
        // already exists is no error.
        std::filesystem::create_directories(o.dirImpressoras, ec);
        if (ec) {
            aviso("cannot create printer directory " + o.dirImpressoras + ": " + ec.message());
            return kSaidaUso;
        }
    }

    std::string erro;
    // From here the descriptor is open; `ligacao` below takes it over and closes it on every way
    // out.
    const int fd = conecta(o.host, o.porta, o.local, static_cast<int>(o.prazoConexao), erro);
    if (fd < 0) {
        aviso(erro);
        return kSaidaConexao;
    }
    // Writing to a connection the host has closed would otherwise kill the program. Ignored, the
    // signal becomes a failed send, which the loops report with a message and an exit status.
    signal(SIGPIPE, SIG_IGN);

    // The order matters: perifericos is built on balanca, and ligacao on perifericos. Destruction
    // runs the other way, so the connection is closed before the devices it refers to go away.
    Balanca balanca(o.peso, o.silenciosa);
    Perifericos perifericos(balanca, o.dirImpressoras);
    Ligacao ligacao(fd, perifericos, milliseconds(o.atrasoBalanca));
    if (o.teclas || o.roteiro) {
        return executaRoteiro(std::move(passos), o, ligacao, balanca, perifericos);
    }
    return Interativo(o, ligacao, balanca).executa();
}

}  // namespace
}  // namespace pdvterm

int main(int argc, char** argv) { return pdvterm::principal(argc, argv); }
