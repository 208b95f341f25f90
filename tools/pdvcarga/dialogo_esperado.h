#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lib/quadros.h"

namespace ferramentas::pdvcarga {

/// CUP home and ED, then the operator prompt: what a connection the host
/// takes on brings first, and what comes back after a logout.
inline constexpr std::string_view kTelaOperador = "\x1b[H\x1b[JOPERADOR: ";

/// What the load tool knows of a product: the columns the host prints.
struct ProdutoCarga {
    std::string descricao;
    std::string valor;
    bool pesado = false;
};

/// Stands in the expected bytes for the host's thousands separator while it
/// is not known yet; the host itself never sends a NUL byte.
inline constexpr char kSeparadorDesconhecido = '\0';

/// Stands in the expected bytes for the last byte of a print frame's port
/// selector while the port the host prints on is being learnt; the host
/// itself never sends SOH.
inline constexpr char kPortaDesconhecida = '\x01';

/// The record's four printed lines after "VENDA FINALIZADA", each in a frame
/// for `porta`; with no port, the frames with `kPortaDesconhecida` for the
/// selector's last byte.
std::string linhasImpressas(const std::string& descricao, const std::string& valor,
                            const std::string& quantidade, std::optional<Porta> porta);

/// The port a selector's last byte `c` chooses ("h", "r", "l"); none for
/// another byte.
std::optional<Porta> portaDoSeletor(char c);

/// The weight text the host shows and prints for the scale's answer `peso`
/// (characters 2 to 6 of it, at least four digits grouped by three with
/// `separador`). `peso` holds digits only.
std::string textoPeso(std::string_view peso, std::string_view separador);

/// One step of a counter terminal's dialogue with the host: what the
/// terminal sends, and the bytes the host must send back for it.
struct Etapa {
    enum class Tipo : std::uint8_t {
        Conexao,   ///< no key: the prompt a new connection brings
        Tecla,     ///< one key typed
        Balanca,   ///< the scale's answer, sent when the scale has been asked
        Seguinte,  ///< the key after "VENDA FINALIZADA"; its answer may come before it
    };
    Tipo tipo;
    std::string tecla;        ///< the key's bytes (none for `Conexao` and `Balanca`)
    std::string esperado;     ///< the host's whole answer
    std::string nome;         ///< the step in words, for messages
    bool aceitaLixo = false;  ///< a field that ignores garbage is open
    bool fechaVenda = false;  ///< the answer closes a sale of these columns:
    std::string descricao = {}, valor = {}, quantidade = {};

    bool operator==(const Etapa&) const = default;
};

/// A new session up to the product prompt: the operator prompt the
/// connection brings, then the keys of the operator code `operador`.
std::vector<Etapa> etapasDeEntrada(const std::string& operador);

/// Sale number `numero` (from 1) of product `codigo`, from its code's keys to
/// "VENDA FINALIZADA". `quantidade` is the key typed for a counted product,
/// and for a weighed one the weight as the host shows it (see `textoPeso`).
/// `impressao`: the port the host prints on, none when it does not print.
std::vector<Etapa> etapasDeVenda(long numero, const std::string& codigo,
                                 const ProdutoCarga& produto, const std::string& quantidade,
                                 std::optional<Porta> impressao);

/// The key after "VENDA FINALIZADA" that brings the product prompt back
/// before sale number `numero`.
Etapa etapaSeguinte(long numero);

/// What closes a sale: "VENDA FINALIZADA" on a clean screen and, when the
/// host prints on `impressao`, the record's four lines, each in a frame.
std::string fimDeVenda(const std::string& descricao, const std::string& valor,
                       const std::string& quantidade, std::optional<Porta> impressao);

/// The host asking the scale for a weight: a frame holding ENQ on serial 0.
const std::string& pedidoPeso();

/// Bytes of a text the host sent or must send written out in a message, at most.
inline constexpr std::size_t kMaxVisivel = 120;

/// An expected text written out for a message as `visivel` writes it, cut
/// after 120 bytes, with a thousands separator not known yet named as such.
std::string visivelEsperado(std::string_view esperado);

}  // namespace ferramentas::pdvcarga
