#include "tools/pdvcarga/terminal_sem_espera.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ferramentas::pdvcarga {

namespace {

using std::chrono::milliseconds;

/// Pause before a failed connection attempt is made again.
constexpr milliseconds kNovaTentativa{200};

/// Reads in one event at the most: one busy terminal holds up no other.
constexpr int kLeiturasPorEvento = 8;

}  // namespace

TerminalSemEspera::TerminalSemEspera(const Destino& destino, int numero, std::string endereco,
                                     Balanca balanca, milliseconds atrasoBalanca,
                                     std::uint64_t& conexoesFalhas)
    : numero_(numero),
      balanca_(std::move(balanca)),
      destino_(destino),
      endereco_(std::move(endereco)),
      perifericos_(balanca_, {}),
      atrasoBalanca_(atrasoBalanca),
      conexoesFalhas_(conexoesFalhas) {}

TerminalSemEspera::~TerminalSemEspera() {
    if (conectando_ >= 0) ::close(conectando_);
}

short TerminalSemEspera::eventos() const {
    if (fase_ == Fase::Conectando) return POLLOUT;
    return conexao_ ? conexao_->eventos() : POLLIN;
}

void TerminalSemEspera::comeca(Instante agora) {
    ultimoAvanco_ = agora;
    proximaConexao_ = agora;
    fase_ = Fase::Aguardando;
}

void TerminalSemEspera::aoEvento(short revents, Instante agora) {
    if (fase_ == Fase::Conectando) {
        if ((revents & (POLLOUT | POLLERR | POLLHUP)) == 0) return;
        const int erro = erroConexao(conectando_);
        if (erro != 0) {
            ++conexoesFalhas_;
            fecha();
            if (erro == ECONNREFUSED && recusada(agora)) return;
            agendaConexao(agora, kNovaTentativa);
            return;
        }
        conexao_ = std::make_unique<Conexao>(conectando_, perifericos_, atrasoBalanca_);
        conectando_ = -1;
        fase_ = Fase::Sessao;
        abreSessao(agora);
        // Fall through: the host may already have written, and closed.
        if ((revents & (POLLIN | POLLHUP)) == 0) return;
    }
    if (fase_ != Fase::Sessao) return;
    // What a full send buffer held back goes now.
    if ((revents & POLLOUT) && conexao_->pendente() > 0 && !conexao_->escreve()) {
        fechadaPeloHost(agora);
        return;
    }
    if ((revents & ~POLLOUT) == 0) return;
    std::string tela;
    std::string bloco;
    std::vector<Entrega> entregas;
    for (int volta = 0; volta < kLeiturasPorEvento && fase_ == Fase::Sessao; ++volta) {
        tela.clear();
        entregas.clear();
        const Conexao::Leitura l = conexao_->le(agora, tela, entregas, &bloco);
        if (l == Conexao::Leitura::Nada) break;
        if (l != Conexao::Leitura::Dados) {
            fechadaPeloHost(agora);
            break;
        }
        recebe(bloco, entregas, agora);
        if (bloco.size() < Conexao::kBloco) break;
    }
}

std::string conexaoRecusada(const std::string& host, const std::string& porta) {
    return "connection refused by " + host + ":" + porta +
           ": nothing listens there (is the host running, with Inicia pressed, on that port?)";
}

std::string TerminalSemEspera::quem() const {
    return "terminal " + std::to_string(numero_) + " (" + endereco_ + ")";
}

void TerminalSemEspera::agendaConexao(Instante agora, milliseconds atraso) {
    fase_ = Fase::Aguardando;
    proximaConexao_ = agora + atraso;
}

void TerminalSemEspera::conecta(Instante agora) {
    std::string erro;
    conectando_ = abreSemEsperar(destino_, endereco_, erro);
    if (conectando_ < 0) {
        const int causa = errno;
        ++conexoesFalhas_;
        if (causa == ECONNREFUSED && recusada(agora)) return;
        if (conexoesFalhas_ <= 3) relata(quem() + ": " + erro);
        agendaConexao(agora, kNovaTentativa);
        return;
    }
    fase_ = Fase::Conectando;
}

void TerminalSemEspera::fecha(bool reset) {
    if (fd() < 0) return;
    if (reset) {
        linger l{1, 0};
        setsockopt(fd(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    if (conexao_) {
        conexao_.reset();
    } else {
        ::close(conectando_);
        conectando_ = -1;
    }
    aoFechar();
}

void Rodada::limpa() {
    pfds_.clear();
    donos_.clear();
    prazo_.reset();
    prontos_ = 0;
}

void Rodada::junta(TerminalSemEspera& t) {
    if (t.fd() >= 0) {
        pfds_.push_back({t.fd(), t.eventos(), 0});
        donos_.push_back(&t);
    }
    ate(t.proximoPrazo());
}

void Rodada::junta(int fd, short eventos) {
    pfds_.push_back({fd, eventos, 0});
    donos_.push_back(nullptr);
}

void Rodada::sonda(Instante agora, int esperaMs) {
    int espera = std::max(esperaMs, 0);
    if (espera > 0 && prazo_) {
        const auto ms = std::chrono::duration_cast<milliseconds>(*prazo_ - agora).count() + 1;
        espera = static_cast<int>(std::clamp<long>(ms, 0, espera));
    }
    prontos_ = poll(pfds_.data(), pfds_.size(), espera);
}

void Rodada::entrega(Instante agora) {
    for (std::size_t k = 0; k < pfds_.size(); ++k) {
        if (donos_[k] && revents(k) != 0) donos_[k]->aoEvento(revents(k), agora);
    }
}

}  // namespace ferramentas::pdvcarga
