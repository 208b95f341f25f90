#pragma once

// One run of the core targets: a new host built from the watched fakes, each
// decoded event played on it through the platform's entry points, and that
// event's own outcome checked (the entry of an error, the prompt of an
// accepted terminal and its slot, a refusal, what a tick sends, what Inicia
// and Termina leave), then what holds after every event.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/regional.h"
#include "decodificador.h"
#include "fakes_vigiados.h"
#include "modelo_erros.h"
#include "modelo_tentativas.h"
#include "net/nucleo.h"

namespace eventos {

/// One run: a host listening on "1001", and the events of the input.
class Execucao {
public:
    Execucao(const std::filesystem::path& diretorio, Regional r);

    void evento(const Evento& e);

private:
    std::size_t anexosNovos() const { return janela_.anexos.size() - anexosAntes_; }

    void joga(const PedidoConexao& p);
    void joga(const Bloco& d);
    void joga(const Tique&);
    void joga(const ErroSocket& e);
    void joga(const FechamentoEmOrdem& f);
    void joga(const Clique& c);
    void joga(const OpcoesImpressao& o);
    void joga(const TextoPorta& p);

    /// The terminal slot in use whose address is `endereco`; 0 if none.
    int slotDe(const std::string& endereco);
    /// An error entry of a terminal connection of `endereco`: whether it is
    /// due, within its address's bound and then the bound on the sum.
    bool erroDevido(const std::string& endereco) { return erros_.erro(endereco) && cota_.pede(); }
    /// With all 32 connections open, the slot a request from `endereco`
    /// takes over: that of the connection accepted first among those that
    /// have not logged in for a minute, when the address is known; 0 if none.
    int lugarParaConhecido(const std::string& endereco);

    ModeloCota cota_;
    ModeloTentativas tentativas_{cota_};
    ModeloErros erros_;
    SocketsVigiados sockets_;
    JanelaVigiada janela_;
    Nucleo nucleo_;
    std::int64_t ultimoPedido_ = 0;
    std::size_t anexosAntes_ = 0;
    /// An accept failed and no request was taken since (the host logs the
    /// failure once for the whole spell).
    bool aceiteFalhando_ = false;
    /// Ticks played; per slot the tick of its last accept and that accept's
    /// place among all.
    std::int64_t agora_ = 0;
    std::array<std::int64_t, 33> aceitoEm_{};
    std::array<std::uint64_t, 33> ordemAceite_{};
    std::uint64_t aceites_ = 0;
};

}  // namespace eventos
