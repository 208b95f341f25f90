#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/dialogo_esperado.h"
#include "tools/ligacao.h"
#include "tools/perifericos.h"

namespace pdvterm {

class Carga;

/// One counter terminal of a load run: its connection, its scale and
/// printers (the simulator's), the steps of its dialogue with the bytes each
/// must bring back, and the faults it injects. It never blocks: the engine
/// polls its socket for `eventos()` and hands it what happened and the time.
class Caixa {
public:
    using Instante = std::chrono::steady_clock::time_point;

    /// Terminal `numero` (from 1), connecting from local address `endereco`.
    Caixa(Carga& carga, int numero, std::string endereco);
    ~Caixa();
    Caixa(const Caixa&) = delete;
    Caixa& operator=(const Caixa&) = delete;

    /// The socket to poll, -1 while there is none.
    int fd() const;
    short eventos() const;
    bool acabou() const { return fase_ == Fase::Concluida || fase_ == Fase::Falhou; }
    bool entrouUmaVez() const { return entrou_; }
    bool emSessao() const { return fase_ == Fase::Sessao; }

    /// Starts: the first connection attempt is due at once.
    void comeca(Instante agora);
    /// What poll() reported on the socket.
    void aoEvento(short revents, Instante agora);
    /// Timers: connection attempts, keys and scale answers that are due, the
    /// end of a silent scale, stalls.
    void vence(Instante agora);
    /// The next time `vence` has something to do; none once it is over.
    std::optional<Instante> proximoPrazo() const;

private:
    enum class Fase { Parada, Aguardando, Conectando, Sessao, Concluida, Falhou };

    std::string quem() const;
    void agendaConexao(Instante agora, std::chrono::milliseconds atraso);
    void conecta(Instante agora);
    void abreSessao(Instante agora);
    void geraVenda();
    bool sorteia(double chance);
    bool falhaDeConexao(Instante agora);
    void reconecta(Instante agora);
    void enviaTecla(Instante agora);
    void enviaResposta(Instante agora);
    bool envia(std::string_view bytes, Instante agora);
    void divergencia(const std::string& como, std::string_view resto);
    void recebe(std::string_view bloco, const std::vector<Entrega>& entregas, Instante agora);
    void completa(Instante agora);
    void fechadaPeloHost(Instante agora);
    void fecha(bool reset);

    Carga& carga_;
    int numero_;
    std::string endereco_;
    Balanca balanca_;
    Perifericos perifericos_;
    int conectando_ = -1;               ///< the socket until the connection is made
    std::unique_ptr<Ligacao> ligacao_;  ///< the connection while in session
    Fase fase_ = Fase::Parada;
    bool entrou_ = false;
    std::deque<Etapa> fila_;
    bool enviada_ = false;
    std::size_t casados_ = 0;
    std::size_t casadosPedido_ = 0;
    bool silenciou_ = false;
    int pedidosDoItem_ = 0;
    long vendas_ = 0;
    long tentativas_ = 0;
    Instante enviadaEm_{};
    Instante proximoEnvio_{};
    Instante proximaConexao_{};
    Instante ultimoAvanco_{};
    Instante ultimoPedido_{};
    Instante fimBalancaMuda_{};
};

}  // namespace pdvterm
