#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pdvcarga/dialogo_esperado.h"
#include "tools/pdvcarga/terminal_sem_espera.h"

namespace ferramentas::pdvcarga {

class ContextoCarga;

/// One counter terminal of a load run: its connection, its scale and
/// printers (the simulator's), the steps of its dialogue with the bytes each
/// must bring back, and the faults it injects. Its connection is a
/// `TerminalSemEspera`'s.
class Vendedor final : public TerminalSemEspera {
public:
    /// Terminal `numero` (from 1), connecting from local address `endereco`.
    Vendedor(ContextoCarga& carga, int numero, std::string endereco);

    bool entrouUmaVez() const { return entrou_; }

    /// Timers: connection attempts, keys and scale answers that are due, the
    /// end of a silent scale, stalls.
    void vence(Instante agora) override;
    std::optional<Instante> proximoPrazo() const override;

private:
    void abreSessao(Instante agora) override;
    void geraVenda();
    bool sorteia(double chance);
    bool falhaDeConexao(Instante agora);
    void reconecta(Instante agora);
    void enviaTecla(Instante agora);
    void enviaResposta(Instante agora);
    bool envia(std::string_view bytes, Instante agora);
    void divergencia(const std::string& como, std::string_view resto);
    void recebe(std::string_view bloco, const std::vector<Entrega>& entregas,
                Instante agora) override;
    void completa(Instante agora);
    /// At the key after "VENDA FINALIZADA" of a sale closed while the print
    /// setting was not known: byte `veio`, where the next prompt was
    /// expected, begins the printed lines instead; they become the step in
    /// front. False when it does not.
    bool aprendeImpressao(char veio);
    void fechadaPeloHost(Instante agora) override;
    bool recusada(Instante agora) override;
    void aoFechar() override;
    void relata(const std::string& mensagem) override;

    ContextoCarga& carga_;
    bool entrou_ = false;
    std::deque<Etapa> fila_;
    bool enviada_ = false;
    std::size_t casados_ = 0;
    std::size_t casadosPedido_ = 0;
    bool silenciou_ = false;
    int pedidosDoItem_ = 0;
    long vendas_ = 0;
    long tentativas_ = 0;
    /// The sale under way was made while the print setting was not known;
    /// once it closed, its columns, for the printed lines that may follow.
    bool vendaSemImpressao_ = false;
    bool aprendendo_ = false;
    Etapa fechada_ = {};
    Instante enviadaEm_{};
    Instante proximoEnvio_{};
    Instante ultimoPedido_{};
    Instante fimBalancaMuda_{};
};

}  // namespace ferramentas::pdvcarga
