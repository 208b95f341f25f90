/*
 * Carries a script forward one step at a time without ever blocking. The caller repeats avanca(),
 * waits for host data or until acorda(), and passes the data to recebe(), which updates the
 * virtual screen that the waits look at. A step that must wait leaves its time in acorda_ and is
 * taken up again at the next call. Once the steps are done a settling phase reads on until the
 * host is quiet, then prints the final screen.
 */
#include "tools/pdvterm/roteirista.h"

#include <algorithm>
#include <sstream>

namespace ferramentas::pdvterm {

using std::chrono::milliseconds;

// The channel, the scale and the stream are held by reference and must outlive the runner; the
// steps and the two functions become its own.
Roteirista::Roteirista(std::vector<Passo> passos, Ritmo ritmo, CanalHost& canal, Balanca& balanca,
                       std::function<Instante()> agora, std::ostream& telas,
                       std::function<void(const std::string&)> aviso)
    : passos_(std::move(passos)),
      ritmo_(ritmo),
      canal_(canal),
      balanca_(balanca),
      agora_(std::move(agora)),
      telas_(telas),
      aviso_(std::move(aviso)) {}

std::optional<int> Roteirista::avanca() {
    const Instante agora = agora_();
    // Cleared on every call so that an old time cannot wake the caller; whatever still has to wait
    // sets it again.
    acorda_.reset();
    if (!assentando_) {
        if (auto fim = executaPassos(agora)) return fim;
        if (atual_ < passos_.size()) return std::nullopt;
        // Every step has run: read on until the host is quiet, but not forever.
        assentando_ = true;
        fimAssento_ = agora + milliseconds(ritmo_.assentamento);
        // recebe() moves fimAssento_ but not this limit. With a settle time of 300 the end comes
        // after 300 quiet ms, or after 5000 ms if the host never stops; with 8000 both times start
        // out equal.
        limiteAssento_ = agora + milliseconds(std::max(5000L, ritmo_.assentamento));
    }
    if (agora >= fimAssento_ || agora >= limiteAssento_) {
        imprimeTela("final");
        return 0;
    }
    acorda_ = std::min(fimAssento_, limiteAssento_);
    return std::nullopt;
}

void Roteirista::recebe(std::string_view bytes) {
    tela_.alimenta(bytes);
    // Every call starts the quiet time anew, even one with no bytes for the screen.
    if (assentando_) fimAssento_ = agora_() + milliseconds(ritmo_.assentamento);
}

int Roteirista::fechada() {
    // While settling, every step has already run, so a close by the host is a good end; before
    // that it is a lost connection.
    if (assentando_) {
        imprimeTela("final");
        return 0;
    }
    return perdida("the host closed the connection");
}

int Roteirista::perdida(const std::string& motivo) {
    imprimeTela("final");
    std::string onde;
    // A step with a line number came from a script and is named by it; one without came from
    // --keys. Once all steps have run, no place is added.
    if (atual_ < passos_.size() && passos_[atual_].linha > 0) {
        onde = " (script line " + std::to_string(passos_[atual_].linha) + ")";
    } else if (atual_ < passos_.size()) {
        onde = " before the keys were all typed";
    }
    aviso_(motivo + onde);
    return kSaidaConexao;
}

void Roteirista::imprimeTela(const std::string& titulo) {
    // Titled screens count too: three screens, the second titled A, are headed 1, A and 3.
    ++numeroTela_;
    std::ostringstream s;
    s << "--- screen: " << (titulo.empty() ? std::to_string(numeroTela_) : titulo)
      << " (cursor at row " << tela_.linhaCursor() << ", column " << tela_.colunaCursor()
      << ") ---\n";
    for (const std::string& l : tela_.linhasAparadas()) s << l << '\n';
    s << "--- end of screen ---\n";
    telas_ << s.str() << std::flush;
}

void Roteirista::proximo() {
    ++atual_;
    // Makes the next step see primeiraVez, so it sets its own times instead of using those left by
    // this one.
    iniciado_ = false;
}

std::optional<int> Roteirista::executaPassos(Instante agora) {
    // Steps run one after another within a call until one has to wait. Returning nothing has two
    // meanings, which avanca() tells apart by atual_: a step is waiting, or all are done.
    while (atual_ < passos_.size()) {
        const Passo& p = passos_[atual_];
        const bool primeiraVez = !iniciado_;
        iniciado_ = true;
        switch (p.tipo) {
            case Passo::Tipo::Teclas:
                if (primeiraVez) {
                    tecla_ = 0;
                    quando_ = agora;
                }
                // The first key goes at once and each later one after the interval. The interval
                // also follows the last key: with AB and 100 ms, A goes at 0, B at 100, and the
                // next step starts at 200. An interval of 0 sends all the keys in one pass.
                while (tecla_ < p.texto.size() && agora >= quando_) {
                    if (!canal_.envia(p.texto.substr(tecla_, 1))) return perdida(canal_.erro());
                    ++tecla_;
                    quando_ = agora + milliseconds(ritmo_.intervaloTeclas);
                }
                if (agora < quando_) {
                    acorda_ = quando_;
                    return std::nullopt;
                }
                break;
            case Passo::Tipo::Envia:
                if (!canal_.envia(p.texto)) return perdida(canal_.erro());
                break;
            case Passo::Tipo::Pausa:
                if (primeiraVez) quando_ = agora + milliseconds(p.numero);
                if (agora < quando_) {
                    acorda_ = quando_;
                    return std::nullopt;
                }
                break;
            case Passo::Tipo::Espera:
            case Passo::Tipo::EsperaPedidos: {
                // The deadline is fixed when the wait begins; a later timeout step does not move
                // it.
                if (primeiraVez) quando_ = agora + milliseconds(prazo_);
                // The condition is tested before the deadline, so a text that is there when time
                // runs out still counts. Requests are counted over the whole run: wait-asks 2
                // passes at once if three have been made.
                const bool pronto = p.tipo == Passo::Tipo::Espera ? tela_.mostra(p.texto)
                                                                  : balanca_.pedidos() >= p.numero;
                if (pronto) break;
                if (agora >= quando_) {
                    imprimeTela("final");
                    const std::string oque = p.tipo == Passo::Tipo::Espera
                                                 ? "the screen to show \"" + p.texto + "\""
                                                 : "the scale to be asked " +
                                                       std::to_string(p.numero) + " times (asked " +
                                                       std::to_string(balanca_.pedidos()) + ")";
                    aviso_("script line " + std::to_string(p.linha) + ": waited " +
                           std::to_string(prazo_) + " ms for " + oque);
                    return kSaidaRoteiro;
                }
                acorda_ = quando_;
                return std::nullopt;
            }
            case Passo::Tipo::Prazo:
                prazo_ = p.numero;
                break;
            case Passo::Tipo::Tela:
                imprimeTela(p.texto);
                break;
            case Passo::Tipo::Peso:
                balanca_.definePeso(p.texto);
                break;
            case Passo::Tipo::Balanca:
                // The parser stores 1 for on and 0 for off, while the scale is told whether to be
                // silent, hence the inversion.
                balanca_.defineSilenciosa(p.numero == 0);
                break;
        }
        proximo();
    }
    return std::nullopt;
}

}  // namespace ferramentas::pdvterm
