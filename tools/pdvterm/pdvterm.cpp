// pdvterm: a counter terminal without the hardware. It connects to the host
// as a networked VT100-class terminal does, shows the host's screen output,
// sends keys, and plays the devices on the terminal's ports: the scale on
// serial port 0 and a printer on each port.

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/lib/conexao.h"
#include "tools/lib/opcoes.h"
#include "tools/lib/perifericos.h"
#include "tools/lib/tcp.h"
#include "tools/lib/visivel.h"
#include "tools/pdvterm/pdvterm_interativo.h"
#include "tools/pdvterm/pdvterm_opcoes.h"
#include "tools/pdvterm/roteirista.h"
#include "tools/pdvterm/roteiro.h"

namespace ferramentas::pdvterm {
namespace {

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

/// What a device did, for the messages of --verbose.
std::string textoEntrega(const Entrega& e) {
    // A request to the scale and a printed line come in the same type, told apart by
    // pedidoBalanca. A request without resposta means the scale stayed silent.
    if (e.pedidoBalanca) {
        std::string s = "scale asked (" + std::to_string(e.numeroPedido) + ")";
        s += e.resposta ? ", answers " + visivel(*e.resposta) : ", silent";
        return s;
    }
    return "printed on " + std::string(nomePorta(e.porta)) + ": " + visivel(e.corpo);
}

/// Script mode: waits for the host's data or for the runner's next time, and
/// tells the runner what happened, until it ends the run.
int executaRoteiro(std::vector<Passo> passos, const Opcoes& o, Conexao& conexao, Balanca& balanca,
                   Perifericos& perifericos) {
    // The steps move into the runner, while the connection and the scale stay shared with this
    // loop: the runner sends through one and reads the other's request count.
    Roteirista r(
        std::move(passos), {o.intervaloTeclas, o.assentamento}, conexao, balanca,
        [] { return Relogio::now(); }, std::cout, [](const std::string& m) { aviso(m); });
    for (;;) {
        if (!conexao.despacha(Relogio::now())) return r.perdida("the connection failed");
        if (const std::optional<int> fim = r.avanca()) return *fim;
        std::optional<Instante> acorda = r.acorda();
        // The wait ends at the earlier of two times, the runner's and the next answer still due:
        // with the runner at 80 ms and an answer at 30 ms, poll gets 30 ms.
        if (auto resposta = conexao.proximaResposta()) {
            acorda = acorda ? std::min(*acorda, *resposta) : *resposta;
        }

        pollfd p{conexao.fd(), conexao.eventos(), 0};
        // With no time due on either side, -1 lets poll wait without limit, since only the host
        // can move the run on.
        const int espera = acorda ? msAte(Relogio::now(), *acorda) : -1;
        const int n = poll(&p, 1, espera);
        if (n < 0 && errno != EINTR) return r.perdida(std::strerror(errno));
        // A timeout or an interrupted poll goes back to the top, where despacha() and avanca() do
        // whatever has come due.
        if (n <= 0) continue;
        if ((p.revents & POLLOUT) && !conexao.escreve()) return r.perdida(conexao.erro());
        // Any event other than POLLOUT goes on to le(), hang-ups and errors included, so that le()
        // can tell a closed connection from a failed one.
        if ((p.revents & ~POLLOUT) == 0) continue;

        std::string bytes;
        std::vector<Entrega> entregas;
        const Conexao::Leitura l = conexao.le(Relogio::now(), bytes, entregas);
        // The bytes go to the runner before the result is looked at, so output that arrives
        // together with the close still shows on the final screen.
        r.recebe(bytes);
        if (o.verboso) {
            for (const Entrega& e : entregas) aviso(textoEntrega(e));
        }
        for (const Entrega& e : entregas) {
            if (e.falhaImpressora) {
                aviso("cannot write " + perifericos.impressora(e.porta).arquivo().string());
            }
        }
        // A close may be a good end: the runner returns 0 when its steps have all run, and
        // kSaidaConexao otherwise.
        if (l == Conexao::Leitura::Fechada) return r.fechada();
        if (l == Conexao::Leitura::Erro) return r.perdida(conexao.erro());
    }
}

int principal(int argc, char** argv) {
    Opcoes o;
    if (const std::optional<int> saida = leOpcoes(argc, argv, o)) return *saida;

    std::vector<Passo> passos;
    try {
        // The keys or the script are parsed in full before connecting, so a mistake in them ends
        // the program without opening a session at the host.
        if (o.teclas) {
            passos = leTeclas(*o.teclas);
        } else if (o.roteiro) {
            std::ostringstream texto;
            if (*o.roteiro == "-") {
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
        aviso(std::string(o.teclas ? "--keys: " : *o.roteiro + ": ") + e.what());
        return kSaidaUso;
    }

    if (!o.dirImpressoras.empty()) {
        std::error_code ec;
        // The overload with an error_code reports failure through ec instead of throwing; a
        // directory that already exists is no error.
        std::filesystem::create_directories(o.dirImpressoras, ec);
        if (ec) {
            aviso("cannot create printer directory " + o.dirImpressoras + ": " + ec.message());
            return kSaidaUso;
        }
    }

    std::string erro;
    const int fd = conecta(o.host, o.porta, o.local, static_cast<int>(o.prazoConexao), erro);
    if (fd < 0) {
        aviso(erro);
        return kSaidaConexao;
    }
    // By default, writing to a connection the other side has closed ends the process with SIGPIPE.
    // Ignored, the signal gives way to a failed write that can be reported.
    signal(SIGPIPE, SIG_IGN);

    Balanca balanca(o.peso, o.silenciosa);
    Perifericos perifericos(balanca, o.dirImpressoras);
    Conexao conexao(fd, perifericos, milliseconds(o.atrasoBalanca));
    // The test is on the options, not on passos: an empty script still runs in script mode,
    // settles and prints the final screen.
    if (o.teclas || o.roteiro) {
        return executaRoteiro(std::move(passos), o, conexao, balanca, perifericos);
    }
    return executaInterativo(o, conexao, balanca);
}

}  // namespace
}  // namespace ferramentas::pdvterm

int main(int argc, char** argv) { return ferramentas::pdvterm::principal(argc, argv); }
