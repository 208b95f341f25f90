#pragma once

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lib/conexao.h"
#include "tools/lib/perifericos.h"
#include "tools/lib/tcp.h"

namespace ferramentas::pdvcarga {

/// One of a run's many terminals, on a connection that never blocks: it
/// connects from its own local address without waiting, polls for the
/// connection to complete, then holds a session on a `Conexao` until it
/// closes, and connects again when told to. What it does in the session (what
/// it types, what it checks) is the derived class's. An engine polls `fd()`
/// for `eventos()`, hands `aoEvento` what poll() reported and calls `vence`
/// on every round.
class TerminalSemEspera {
public:
    virtual ~TerminalSemEspera();
    TerminalSemEspera(const TerminalSemEspera&) = delete;
    TerminalSemEspera& operator=(const TerminalSemEspera&) = delete;

    /// The socket to poll, -1 while there is none.
    int fd() const { return conexao_ ? conexao_->fd() : conectando_; }
    short eventos() const;
    bool acabou() const { return fase_ == Fase::Concluida || fase_ == Fase::Falhou; }
    bool emSessao() const { return fase_ == Fase::Sessao; }

    /// Starts: the first connection attempt is due at once.
    void comeca(Instante agora);
    /// What poll() reported on the socket: the connection made or refused,
    /// room for what waits to be sent, bytes from the host or its close.
    void aoEvento(short revents, Instante agora);
    /// Timers: what is due at `agora`.
    virtual void vence(Instante agora) = 0;
    /// The next time `vence` has something to do; none once it is over.
    virtual std::optional<Instante> proximoPrazo() const = 0;

protected:
    enum class Fase : std::uint8_t { Aguardando, Conectando, Sessao, Concluida, Falhou };

    /// Terminal `numero` (from 1), connecting to `destino` from local address
    /// `endereco`, with the scale `balanca` answering after `atrasoBalanca`.
    /// Every failed connection attempt is counted in `conexoesFalhas`.
    TerminalSemEspera(const Destino& destino, int numero, std::string endereco, Balanca balanca,
                      std::chrono::milliseconds atrasoBalanca, std::uint64_t& conexoesFalhas);

    /// "terminal n (address)", to begin a message with.
    std::string quem() const;
    /// Waits, then connects at `agora + atraso`.
    void agendaConexao(Instante agora, std::chrono::milliseconds atraso);
    /// Starts a connection attempt now; a failed one is tried again shortly.
    void conecta(Instante agora);
    /// Closes the socket (with a reset instead of an orderly close when
    /// `reset`), then `aoFechar`. Nothing happens when there is none.
    void fecha(bool reset = false);

    /// The connection is made: a session begins on `conexao_`.
    virtual void abreSessao(Instante agora) = 0;
    /// A block from the host as it came, frames and all, and what the devices
    /// did with its frames.
    virtual void recebe(std::string_view bloco, const std::vector<Entrega>& entregas,
                        Instante agora) = 0;
    /// The host closed the session's connection, or it failed.
    virtual void fechadaPeloHost(Instante agora) = 0;
    /// A connection attempt was refused (nothing listens at the host's
    /// port): true when the terminal has ended itself on it, false to try
    /// again shortly, as after any other failed attempt.
    virtual bool recusada(Instante /*agora*/) { return false; }
    /// The socket was closed: what the session kept is forgotten here.
    virtual void aoFechar() {}
    /// Records a message in words (the engine keeps the first few).
    virtual void relata(const std::string& mensagem) = 0;

    int numero_;
    Balanca balanca_;
    Fase fase_ = Fase::Aguardando;
    std::unique_ptr<Conexao> conexao_;  ///< the connection while in session
    Instante proximaConexao_{};
    Instante ultimoAvanco_{};  ///< when the terminal last got further; stalls count from here

private:
    const Destino& destino_;
    std::string endereco_;
    Perifericos perifericos_;
    std::chrono::milliseconds atrasoBalanca_;
    std::uint64_t& conexoesFalhas_;
    int conectando_ = -1;  ///< the socket until the connection is made
};

/// The words for a connection attempt refused at `host`:`porta`.
std::string conexaoRecusada(const std::string& host, const std::string& porta);

/// One poll() round of an engine: the sockets of its terminals, then any
/// others it adds, waiting at most the time it is given and no later than
/// the first deadline.
class Rodada {
public:
    /// Starts a new round: no socket, no deadline.
    void limpa();
    /// Adds terminal `t`: its socket when it has one, and its next deadline.
    void junta(TerminalSemEspera& t);
    /// Adds another socket, polled for `eventos`, at index `tamanho()`.
    void junta(int fd, short eventos);
    /// Waits no later than `t`, when there is one.
    void ate(std::optional<Instante> t) {
        if (t) prazo_ = prazo_ ? std::min(*prazo_, *t) : *t;
    }
    std::size_t tamanho() const { return pfds_.size(); }

    /// Polls, waiting at most `esperaMs` from `agora` (0: not at all).
    void sonda(Instante agora, int esperaMs);
    /// Hands each terminal what poll() reported on its socket.
    void entrega(Instante agora);
    /// What poll() reported on socket `k`.
    short revents(std::size_t k) const { return prontos_ > 0 ? pfds_[k].revents : 0; }

private:
    std::vector<pollfd> pfds_;
    std::vector<TerminalSemEspera*> donos_;  ///< per socket; null for the others
    std::optional<Instante> prazo_;
    int prontos_ = 0;
};

}  // namespace ferramentas::pdvcarga
