#pragma once

// The engine: the counters, the refusal flood and the hostile side of a run
// driven in one poll round. Near the top of the room's order (see its
// CMakeLists.txt): the parts it drives reach it as a `ContextoCarga`
// (contexto.h) and never include this header.

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tools/lib/tcp.h"
#include "tools/pdvcarga/config_carga.h"
#include "tools/pdvcarga/contexto.h"
#include "tools/pdvcarga/hostil.h"
#include "tools/pdvcarga/latencias.h"
#include "tools/pdvcarga/produtos.h"
#include "tools/pdvcarga/terminal_sem_espera.h"

namespace ferramentas::pdvcarga {

class Vendedor;
class Inundacao;
class Adivinhacao;

/// The load and fault engine: N counter terminals that log in and sell
/// against a running host, every answer checked byte for byte against what
/// the dialogue must send. It never blocks: `passo` polls its sockets once,
/// waiting at most the time it is given, and does what is due.
class Carga final : public ContextoCarga {
public:
    explicit Carga(ConfigCarga config);
    ~Carga() override;
    Carga(const Carga&) = delete;
    Carga& operator=(const Carga&) = delete;

    /// Checks the configuration and starts the terminals' connections. False
    /// with a message in `erro` when the run cannot start.
    bool inicia(std::string& erro);
    /// One round: poll (at most `esperaMs`, 0 for none), then handle what
    /// arrived and what is due. False once the run is over.
    bool passo(int esperaMs);
    bool terminou() const { return terminou_; }
    /// True while terminal `terminal` (1 to N) has an open session.
    bool emSessao(int terminal) const;
    int emSessao() const override;

    /// True when every answer was exact, nothing stalled and the run ended in time.
    bool exato() const;
    /// True for a hostile run.
    bool hostil() const override { return config_.hostil.modo != ModoHostil::Nenhum; }
    /// A load run: exact. A hostile run: exact, the host passed the mode's
    /// check, and no counter beside waited longer than the limit.
    bool aprovado() const;
    const ResumoHostil& resumoHostil() const { return hostil_; }
    /// The guessing run beside the counters, when the hostile side guesses;
    /// gone after a run that ran out of time.
    const Adivinhacao* adivinhacao() const;
    /// The counters' answer times while the hostile side ran.
    const Latencias& latenciasSobAtaque() const { return sobAtaque_; }
    const ResumoCarga& resumo() const { return resumo_; }
    /// One line: elapsed time, sales per second, resets, latency p50/p99 since the last line.
    std::string linhaProgresso();
    /// The closing report, several lines.
    std::string textoResumo() const;
    const ConfigCarga& config() const override { return config_; }

    // What the counters, the flood and the hostile side ask of the run.
    ResumoCarga& contas() override { return resumo_; }
    std::mt19937& sorte() override { return sorte_; }
    Latencias& temposRecusa() override { return recusa_; }
    void anotaResposta(std::chrono::microseconds d, Instante desde, Instante ate) override;
    ResumoHostil& contasHostis() override { return hostil_; }
    void relata(const std::string& mensagem) override;
    std::string& separador() override { return config_.separadorMilhar; }
    ImpressaoDoHost& impressao() override { return impressao_; }
    const Destino& destino() const override { return destino_; }
    Instante agora() const override { return agora_; }
    bool encerrando() const override;

private:
    bool iniciaHostil(std::string& erro);
    /// Starts, times and bounds the hostile side.
    void venceAtaque();

    ConfigCarga config_;
    ImpressaoDoHost impressao_;
    Destino destino_;
    std::vector<std::unique_ptr<Vendedor>> vendedores_;
    std::unique_ptr<Inundacao> inundacao_;
    std::unique_ptr<Ataque> ataque_;
    ResumoCarga resumo_;
    ResumoHostil hostil_;
    Latencias sobAtaque_;
    Instante inicioAtaque_{};
    Instante fimAtaque_{};
    bool ataqueAcabou_ = false;
    Latencias latencias_;
    Latencias janela_;
    Latencias recusa_;
    std::mt19937 sorte_;
    Instante inicio_{};
    Instante agora_{};
    Instante ultimaLinha_{};
    Instante fim_{};
    std::uint64_t vendasUltimaLinha_ = 0;
    bool iniciado_ = false;
    bool terminou_ = false;
    Rodada rodada_;
};

}  // namespace ferramentas::pdvcarga
