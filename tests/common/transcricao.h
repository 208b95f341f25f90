#pragma once

// A whole host (the composed core with a recording window and socket set) and
// the transcript helpers the dialogue and connection server tests share:
// connect, deliver a block of bytes, compare the sends and log appends that
// follow with literal byte strings.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/nucleo.h"
#include "tests/common/fakes.h"
#include "tests/common/registro_venda.h"

namespace transcricao {

/// The socket set of the fakes, which also keeps every send that went out on
/// an open connection in one list, as "n:bytes", so the order across
/// terminals is checkable.
struct SocketsGravados : FakeSockets {
    std::vector<std::string> ordem;

    void envia(int n, std::string_view texto) override {
        if (conectado(n)) ordem.push_back(std::to_string(n) + ":" + std::string(texto));
        FakeSockets::envia(n, texto);
    }
};

/// Operators 1234 and 12; products 1, 0, 101, 205 (weighed), 300 (blank price)
/// and 400 (description with Windows-1252 letters). CR LF line ends.
inline constexpr std::string_view kUsuarios =
    "01234 CAIXA UM\r\n"
    "00012 CAIXA DOIS\r\n";
inline constexpr std::string_view kProdutos =
    "00001 FEIJAO CARIOCA 1KG       7,59 0\r\n"
    "00000 PRODUTO ZERO             1,00 0\r\n"
    "00101 ARROZ TIPO 1 5KG        22,90 0\r\n"
    "00205 QUEIJO PRATO            39,90 1\r\n"
    "00300 SACOLA                        0\r\n"
    "00400 MA\xC7\xC3 GALA KG            12,00 0\r\n";

/// A host listening on "1001", with the data files in a directory of its own.
struct Host {
    explicit Host(Regional regional = Regional{".", ","})
        : diretorio(criaDiretorio()), nucleo(janela, sockets, diretorio, std::move(regional)) {
        nucleo.servidor.btIniciar_Click();
        sockets.chamadas.clear();
        // The check of the files at the start names product 300, whose price
        // is blank on purpose; the tests look at what follows.
        janela.anexos.clear();
    }
    ~Host() {
        std::error_code erro;
        std::filesystem::remove_all(diretorio, erro);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    /// A connection request from `endereco`; answers `terminalAtual` afterwards,
    /// the slot it was given.
    int conecta(const std::string& endereco) {
        const std::int64_t pedido = ++ultimoPedido;
        sockets.enderecoPedido = endereco;
        sockets.pedidos[pedido] = endereco;
        nucleo.servidor.Server_ConnectionRequest(0, pedido);
        return nucleo.tabela.terminalAtual;
    }

    /// Delivers `bytes` as one block on connection n; answers the sends on n
    /// that followed.
    std::vector<std::string> recebe(int n, const std::string& bytes) {
        sockets.sockets[n].pendente = bytes;
        nucleo.servidor.Server_DataArrival(static_cast<std::int16_t>(n));
        return sockets.tomaEnviados(n);
    }

    /// Connects `endereco` and logs operator 1234 in: the terminal shows the
    /// product prompt. Its sends so far are dropped.
    int logado(const std::string& endereco) {
        const int n = conecta(endereco);
        recebe(n, "1234");
        sockets.tomaEnviados(n);
        return n;
    }

    /// From the product prompt, sells product 205: the terminal waits for the
    /// scale, with the countdown at 4. Its sends are dropped.
    void aguardaPeso(int n) { recebe(n, "205\r"); }

    /// One tick of the timer, handled as the window does: the scale wait's,
    /// then the connection server's.
    void tique() {
        nucleo.espera.Timer1_Timer();
        nucleo.servidor.Timer1_Timer();
    }

    Terminal& terminal(int n) { return nucleo.tabela.terminais.at(static_cast<std::size_t>(n)); }

    /// The entry the check of the files adds at each start: product 300 has
    /// no price.
    std::string entradaDoInicio() const {
        return "\r\nERRO\r\nArquivo: " + diretorio.string() +
               "/produto.txt\r\nDescri\xE7\xE3o: 1 problema\r\nlinha 5: o pre\xE7o (colunas 28 a "
               "35) n\xE3o tem algarismo";
    }

    /// Log appends since the last call.
    std::vector<std::string> tomaAnexos() {
        std::vector<std::string> v(janela.anexos.begin() + static_cast<long>(anexosVistos),
                                   janela.anexos.end());
        anexosVistos = janela.anexos.size();
        return v;
    }

    static std::filesystem::path criaDiretorio() {
        std::string modelo =
            (std::filesystem::temp_directory_path() / "transcricao_XXXXXX").string();
        if (mkdtemp(modelo.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        const std::filesystem::path d(modelo);
        std::ofstream(d / "usuario.txt", std::ios::binary) << kUsuarios;
        std::ofstream(d / "produto.txt", std::ios::binary) << kProdutos;
        return d;
    }

    SocketsGravados sockets;
    FakeJanela janela;
    std::filesystem::path diretorio;
    Nucleo nucleo;
    std::int64_t ultimoPedido = 100;
    std::size_t anexosVistos = 0;
};

/// One line of a transcript: a block received on the terminal, then every send
/// to it (each its own element) and every log append that followed.
struct Passo {
    std::string entrada;
    std::vector<std::string> envios;
    std::vector<std::string> anexos = {};
};

/// Plays the transcript on connection n, block by block.
inline void confere(Host& h, int n, const std::vector<Passo>& passos) {
    h.tomaAnexos();
    for (std::size_t k = 0; k < passos.size(); ++k) {
        SCOPED_TRACE("block " + std::to_string(k + 1));
        EXPECT_EQ(h.recebe(n, passos[k].entrada), passos[k].envios);
        EXPECT_EQ(h.tomaAnexos(), passos[k].anexos);
    }
}

/// The five log lines of a closed item.
using apoio::quadrosImpressos;
using apoio::registroLog;

}  // namespace transcricao
