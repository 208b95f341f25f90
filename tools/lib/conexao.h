#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/lib/canal_host.h"
#include "tools/lib/perifericos.h"
#include "tools/lib/quadros.h"

namespace ferramentas {

/// A terminal's connection to the host, on a socket it owns: splits what
/// arrives into screen bytes and pass-through bodies, hands the bodies to the
/// devices and sends the scale's answers back when their time has come. What
/// the socket cannot take at once waits here: the owner polls for
/// `eventos()` and calls `escreve()` when the socket is writable.
class Conexao : public CanalHost {
public:
    enum class Leitura : std::uint8_t {
        Dados,    ///< a block arrived
        Nada,     ///< nothing was waiting (a non-blocking socket)
        Fechada,  ///< the host closed the connection
        Erro,     ///< the connection failed (see `erro()`)
    };
    /// The most one read takes.
    static constexpr std::size_t kBloco = 16384;

    /// `atraso`: how long the scale takes to answer.
    Conexao(int fd, Perifericos& perifericos, std::chrono::milliseconds atraso)
        : fd_(fd), perifericos_(perifericos), atraso_(atraso) {}
    ~Conexao() override;
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    int fd() const { return fd_; }
    /// What to poll the socket for: input always, output while some waits.
    short eventos() const { return static_cast<short>(POLLIN | (saida_.empty() ? 0 : POLLOUT)); }

    /// Reads one block. Screen bytes are added to `tela`, what the devices
    /// did to `entregas`, and the block as it came, frames and all, is kept
    /// in `bruto` when that is given.
    Leitura le(Instante agora, std::string& tela, std::vector<Entrega>& entregas,
               std::string* bruto = nullptr);

    /// Sends `bytes` after what is waiting; false when the connection failed.
    bool envia(std::string_view bytes) override;
    /// Writes what is waiting, as far as the socket takes it; false when the
    /// connection failed.
    bool escreve();
    /// Bytes given to `envia` that the socket has not taken yet.
    std::size_t pendente() const { return saida_.size(); }

    /// Sends every scale answer that is due; false when the send failed.
    bool despacha(Instante agora);
    /// When the first scale answer waiting is due.
    std::optional<Instante> proximaResposta() const;

    std::string erro() const override { return erro_; }

private:
    int fd_;
    ExtratorQuadros extrator_;
    Perifericos& perifericos_;
    std::chrono::milliseconds atraso_;
    std::deque<std::pair<Instante, std::string>> respostas_;
    std::string saida_;
    std::string erro_;
};

}  // namespace ferramentas
