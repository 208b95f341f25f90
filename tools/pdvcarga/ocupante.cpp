#include "tools/pdvcarga/ocupante.h"

#include "tools/lib/visivel.h"
#include "tools/pdvcarga/contexto.h"
#include "tools/pdvcarga/dialogo_esperado.h"

namespace ferramentas::pdvcarga {

namespace {

using std::chrono::milliseconds;

}  // namespace

Ocupante::Ocupante(ContextoCarga& carga, int numero, std::string endereco, bool reseta)
    : TerminalSemEspera(carga.destino(), numero, endereco,
                        Balanca("", true),  // it never gets as far as a scale
                        milliseconds(0), carga.contasHostis().conexoesFalhas),
      carga_(carga),
      endereco_(std::move(endereco)),
      reseta_(reseta) {}

void Ocupante::relata(const std::string& mensagem) { carga_.relata("hostile " + mensagem); }

void Ocupante::recomeca(Instante agora, milliseconds atraso) {
    desfecho_ = Desfecho::Nenhum;
    recebido_.clear();
    emCurso_ = true;
    agendaConexao(agora, atraso);
    ultimoAvanco_ = agora + atraso;
}

void Ocupante::interrompe() {
    fecha(false);
    emCurso_ = false;
    fase_ = Fase::Concluida;
}

void Ocupante::termina(Desfecho desfecho) {
    desfecho_ = desfecho;
    // A connection the host closed is closed in order; one still open is
    // hung up the way this terminal was told.
    fecha(reseta_ && desfecho != Desfecho::Recusada);
    emCurso_ = false;
    fase_ = Fase::Concluida;
}

void Ocupante::vence(Instante agora) {
    if (!emCurso_) return;
    if (fase_ == Fase::Aguardando && agora >= proximaConexao_) conecta(agora);
    if (emCurso_ && agora - ultimoAvanco_ > milliseconds(carga_.config().prazoTravaMs)) {
        if (desfecho_ == Desfecho::Nenhum && carga_.contasHostis().semResposta < 3) {
            relata(quem() + ": no operator prompt within " +
                   std::to_string(carga_.config().prazoTravaMs) + " ms (received \"" +
                   visivel(recebido_, kMaxVisivel) + "\")");
        }
        termina(Desfecho::SemResposta);
    }
}

std::optional<Instante> Ocupante::proximoPrazo() const {
    if (!emCurso_) return std::nullopt;
    const Instante trava = ultimoAvanco_ + milliseconds(carga_.config().prazoTravaMs + 1);
    if (fase_ == Fase::Aguardando) return std::min(proximaConexao_, trava);
    return trava;
}

void Ocupante::abreSessao(Instante agora) {
    recebido_.clear();
    ultimoAvanco_ = agora;
}

void Ocupante::recebe(std::string_view bloco, const std::vector<Entrega>& /*entregas*/,
                      Instante /*agora*/) {
    recebido_ += bloco;
    if (recebido_ == kTelaOperador) {
        termina(Desfecho::Tomada);
        return;
    }
    if (recebido_.size() < kTelaOperador.size() &&
        kTelaOperador.substr(0, recebido_.size()) == recebido_) {
        return;
    }
    if (carga_.contasHostis().divergentes < 3) {
        relata(quem() + ": after connecting, expected \"" + visivel(kTelaOperador) + "\", got \"" +
               visivel(recebido_, kMaxVisivel) + "\"");
    }
    termina(Desfecho::Divergente);
}

bool Ocupante::recusada(Instante /*agora*/) {
    // Nothing listens at the host's port: the same on every try.
    if (carga_.contas().conexoesRecusadas++ == 0) {
        relata(quem() + ": " + conexaoRecusada(carga_.config().host, carga_.config().porta));
    }
    termina(Desfecho::SemResposta);
    return true;
}

void Ocupante::fechadaPeloHost(Instante /*agora*/) {
    if (recebido_.empty()) {
        termina(Desfecho::Recusada);
        return;
    }
    if (carga_.contasHostis().divergentes < 3) {
        relata(quem() + ": the host closed the connection after \"" +
               visivel(recebido_, kMaxVisivel) + "\"");
    }
    termina(Desfecho::Divergente);
}

}  // namespace ferramentas::pdvcarga
