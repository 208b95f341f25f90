#pragma once

// The input decoder of the core targets: a fuzzer's input read as the
// regional settings and then a sequence of events, each turned into the
// values it stands for (addresses, error numbers, texts); what depends on
// the host's state (which open connection a byte picks) is left to the run.
//
// An input is a byte that picks the regional settings, then events, each an
// operation byte (taken modulo 12) and its arguments; bytes missing at the
// end read as 0.
//   0-2  connection request: address (one of 44), accept (below 24: fails)
//   3-5  data block: connection (one of the open ones; 0xF0 and above: an
//        index the platform never reports), length, the bytes
//   6    timer tick
//   7    socket error: connection (0xE0 and above: the listener), number,
//        length of the description, the description
//   8    the terminal closes its connection in order (nothing reported)
//   9    click on btIniciar: listen (below 48: fails)
//   10   print options: bit 0 chkimprimir, the rest the option button
//   11   port text: length (modulo 24), the bytes
// Requests come only while the listener listens, errors and data only from
// open connections, as the platform delivers them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/regional.h"

namespace eventos {

/// The input, a byte at a time; past its end every byte reads as 0 and
/// every run of bytes as empty.
class Leitor {
public:
    explicit Leitor(std::string_view dados) : dados_(dados) {}
    bool fim() const { return i_ >= dados_.size(); }
    std::uint8_t byte() {
        return i_ < dados_.size() ? static_cast<std::uint8_t>(dados_[i_++]) : std::uint8_t{0};
    }
    std::string_view bytes(std::size_t n) {
        n = std::min(n, dados_.size() - std::min(i_, dados_.size()));
        const std::string_view s = dados_.substr(std::min(i_, dados_.size()), n);
        i_ += n;
        return s;
    }

private:
    std::string_view dados_;
    std::size_t i_ = 0;
};

/// A connection request (heard only while the listener listens).
struct PedidoConexao {
    std::string endereco;
    std::optional<std::int32_t> falhaAceite;  ///< the accept fails with this number
};

/// A data block arriving on a connection.
struct Bloco {
    std::uint8_t conexao = 0;     ///< picks one of the open connections
    bool fora = false;            ///< on an index the platform never reports instead
    std::int16_t indiceFora = 0;  ///< that index (also taken when none is open)
    std::string_view bytes;       ///< a view into the input
};

/// The window's one-second timer.
struct Tique {};

/// A socket error, on a terminal connection or on the listener.
struct ErroSocket {
    std::uint8_t conexao = 0;  ///< picks one of the open connections
    bool daEscuta = false;     ///< on the listener instead
    bool perdeEscuta = false;  ///< on the listener: the listener itself lost
    std::int32_t numero = 0;
    std::string descricao;
};

/// The terminal closes its connection in order; the platform says nothing.
struct FechamentoEmOrdem {
    std::uint8_t conexao = 0;  ///< picks one of the open connections
};

/// A click on btIniciar.
struct Clique {
    std::optional<std::int32_t> falhaEscuta;  ///< a listen fails with this number
};

/// The print options: chkimprimir and the option button.
struct OpcoesImpressao {
    bool imprimir = false;
    int opcao = 0;
};

/// A new text in the port box.
struct TextoPorta {
    std::string texto;
};

using Evento = std::variant<PedidoConexao, Bloco, Tique, ErroSocket, FechamentoEmOrdem, Clique,
                            OpcoesImpressao, TextoPorta>;

/// Regional settings a desktop may have.
Regional regional(std::uint8_t b);

/// The next event of the input.
Evento decodifica(Leitor& l);

}  // namespace eventos
