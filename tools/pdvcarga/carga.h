#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lib/quadros.h"
#include "tools/lib/tcp.h"
#include "tools/pdvcarga/config_carga.h"
#include "tools/pdvcarga/dialogo_esperado.h"
#include "tools/pdvcarga/hostil.h"
#include "tools/pdvcarga/latencias.h"
#include "tools/pdvcarga/terminal_sem_espera.h"

namespace ferramentas::pdvcarga {

/// The length of `d` in seconds.
inline double segundos(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

/// Reads the products with the codes `codigos` from `produto.txt` in
/// `diretorio`, the host's own file, with the host's own lookup. False with a
/// message in `erro` when the file cannot be read or a code is not in it.
bool carregaProdutos(const std::filesystem::path& diretorio,
                     const std::vector<std::string>& codigos,
                     std::map<std::string, ProdutoCarga>& produtos, std::string& erro);

/// `n` addresses that follow one another from `primeiro` on. False with a
/// message in `erro` when that is no IPv4 address.
bool enderecosSeguidos(const std::string& primeiro, std::size_t n,
                       std::vector<std::string>& enderecos, std::string& erro);

/// Whether `produto.txt` in `diretorio` holds product `codigo`, in `tem`.
/// False with a message in `erro` when the file cannot be read.
bool temProduto(const std::filesystem::path& diretorio, const std::string& codigo, bool& tem,
                std::string& erro);

/// The first weighed product among `config.codigos`; empty when there is none.
std::string primeiroPesado(const ConfigCarga& config);

/// The local address of each of `config.terminais` terminals: those of
/// `config.enderecos` first, then addresses that follow
/// `config.primeiroEndereco`. False with a message in `erro` when that is no
/// IPv4 address.
bool enderecosLocais(const ConfigCarga& config, std::vector<std::string>& enderecos,
                     std::string& erro);

/// A closed sale as the terminal saw it.
struct VendaVista {
    int terminal = 0;
    std::string descricao;
    std::string valor;
    std::string quantidade;
};

/// Counts of a run.
struct ResumoCarga {
    std::uint64_t vendas = 0;
    std::uint64_t teclas = 0;
    std::uint64_t resets = 0;
    std::uint64_t fechamentos = 0;
    std::uint64_t silencios = 0;
    std::uint64_t lixos = 0;
    std::uint64_t balancasMudas = 0;
    std::uint64_t reperguntas = 0;  ///< scale requests asked again by the host
    double menorReperguntaS = 0, maiorReperguntaS = 0;
    std::uint64_t fechadasPeloHost = 0;
    /// Host closes and connection-ending faults (resets, closes), per
    /// terminal; index 0 is terminal 1.
    std::vector<std::uint32_t> fechadasPorTerminal = {};
    std::vector<std::uint32_t> falhasPorTerminal = {};
    std::uint64_t conexoesFalhas = 0;  ///< connection attempts that failed (and were retried)
    std::uint64_t vendasIncertas = 0;  ///< closes cut off by the host mid-answer
    std::uint64_t divergencias = 0;
    std::uint64_t travadas = 0;
    std::uint64_t recusas = 0;           ///< flood connections turned away
    std::uint64_t aceitasIndevidas = 0;  ///< flood connections taken while all terminals were in
    std::uint64_t inundacaoFalhas = 0;
    bool terminouNoPrazo = true;
    std::vector<std::string> mensagens = {};  ///< the first divergences and stalls, in words
    std::vector<VendaVista> vendasVistas = {};
};

class Vendedor;
class Inundacao;
class Ataque;
class Adivinhacao;

/// The load and fault engine: N counter terminals that log in and sell
/// against a running host, every answer checked byte for byte against what
/// the dialogue must send. It never blocks: `passo` polls its sockets once,
/// waiting at most the time it is given, and does what is due.
class Carga {
public:
    explicit Carga(ConfigCarga config);
    ~Carga();
    Carga(const Carga&) = delete;
    Carga& operator=(const Carga&) = delete;

    /// Checks the configuration and starts the terminals' connections. False
    /// with a message in `erro` when the run cannot start.
    bool inicia(std::string& erro);
    /// One round: poll (at most `esperaMs`, 0 for none), then handle what
    /// arrived and what is due. False once the run is over.
    bool passo(int esperaMs);
    bool terminou() const { return terminou_; }
    /// Terminals with an open session right now.
    int emSessao() const;
    /// True while terminal `terminal` (1 to N) has an open session.
    bool emSessao(int terminal) const;

    /// True when every answer was exact, nothing stalled and the run ended in time.
    bool exato() const;
    /// True for a hostile run.
    bool hostil() const { return config_.hostil.modo != ModoHostil::Nenhum; }
    /// A load run: exact. A hostile run: exact, the host passed the mode's
    /// check, and no counter beside waited longer than the limit.
    bool aprovado() const;
    const ResumoHostil& resumoHostil() const { return hostil_; }
    /// The guessing run beside the counters, when the hostile side guesses;
    /// gone after a run that ran out of time.
    const Adivinhacao* adivinhacao() const { return adivinhacao_; }
    /// The counters' answer times while the hostile side ran.
    const Latencias& latenciasSobAtaque() const { return sobAtaque_; }
    const ResumoCarga& resumo() const { return resumo_; }
    /// One line: elapsed time, sales per second, resets, latency p50/p99 since the last line.
    std::string linhaProgresso();
    /// The closing report, several lines.
    std::string textoResumo() const;
    const ConfigCarga& config() const { return config_; }

    // Used by the terminals.
    using Instante = std::chrono::steady_clock::time_point;
    ResumoCarga& contas() { return resumo_; }
    std::mt19937& sorte() { return sorte_; }
    /// Time from a flood connection's start to the host's refusal.
    Latencias& temposRecusa() { return recusa_; }
    /// Records the answer time `d` of a key sent at `desde` and answered at
    /// `ate`; also among those under attack when the two overlap.
    void anotaResposta(std::chrono::microseconds d, Instante desde, Instante ate);
    ResumoHostil& contasHostis() { return hostil_; }
    /// Records a divergence or a stall in words (the first few are kept).
    void relata(const std::string& mensagem);
    /// Learns the host's thousands separator from the first weight seen.
    std::string& separador() { return config_.separadorMilhar; }
    const Destino& destino() const { return destino_; }
    Instante agora() const { return agora_; }
    /// True once the run's duration is over, or its hostile side is.
    bool encerrando() const;

private:
    bool iniciaHostil(std::string& erro);
    /// Starts, times and bounds the hostile side.
    void venceAtaque();

    ConfigCarga config_;
    Destino destino_;
    std::vector<std::unique_ptr<Vendedor>> vendedores_;
    std::unique_ptr<Inundacao> inundacao_;
    std::unique_ptr<Ataque> ataque_;
    Adivinhacao* adivinhacao_ = nullptr;  ///< the hostile side when it guesses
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
