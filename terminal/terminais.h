#pragma once

// `terminais`, `qtdConexoes`, `terminalAtual`, `tecla`, `ZeraTerminal` and the
// fields of `Terminal` keep their names from the design: see "Names kept from
// the design" in docs/development.md.

#include <array>
#include <cstdint>
#include <string>

/// The sale dialogue's states, one per terminal, stored in `Terminal::estado`.
/// The values are the ones the slot table has always held. The base type stays
/// std::int16_t although the values would fit a byte: the slot table stores the
/// state as a signed 16-bit value, and a value read back must keep its width.
// NOLINTNEXTLINE(performance-enum-size)
enum class EstadoDialogo : std::int16_t {
    PromptOperador = 0,          ///< clear, "OPERADOR: ", start the code field
    CodigoOperador = 1,          ///< keys of the operator code
    PromptProduto = 2,           ///< clear, "PRODUTO: ", start the code field
    CodigoProduto = 3,           ///< keys of the product code
    PromptQuantidade = 4,        ///< "QTD:" on row 2, start the quantity field
    Quantidade = 5,              ///< keys of the quantity
    PedePeso = 6,                ///< clear, "AGUARDANDO PESO...", ask the scale
    AguardaPeso = 7,             ///< the scale's answer, or the countdown running out
    FechaItem = 10,              ///< "VENDA FINALIZADA" and the sale record
    OperadorNaoEncontrado = 99,  ///< "NAO ENCONTRADO" shown, waiting for a key that completes
};

/// True for every state of `EstadoDialogo`; false for any other value held.
bool estadoConhecido(EstadoDialogo estado);

/// One terminal's record in the slot table. Texts are Windows-1252 bytes.
struct Terminal {
    std::int16_t editando = 0;  ///< 1 while a masked input field is active
    std::string campo;          ///< what has been typed into the field so far
    std::string formatoCampo;   ///< the mask of the field
    std::int16_t posicao = 0;   ///< 1-based mask position of the next character
    EstadoDialogo estado = EstadoDialogo::PromptOperador;  ///< the sale dialogue's state
    std::int16_t espera = 0;  ///< scale wait countdown in timer ticks; 0 = none
    std::string operador;     ///< operator name found at login; empty = not found
    std::string descricao;    ///< description of the product being sold
    std::string produto;      ///< product record found; empty = not found
    std::string quantidade;   ///< quantity as typed, or the formatted weight
    std::string valor;        ///< price as the product file gives it
};

/// The host's whole memory of its terminals: the table `terminais` (index 0
/// belongs to the listening socket and is never a terminal) and the three
/// values the main window holds. One object, living as long as the window.
class TabelaTerminais {
public:
    static constexpr int kMaxTerminais = 32;

    std::array<Terminal, kMaxTerminais + 1> terminais{};
    std::int32_t qtdConexoes = 0;    ///< highest connection index in use
    std::uint8_t terminalAtual = 0;  ///< the terminal being served
    std::string tecla;               ///< the key being handled, or an echo text

    /// The record of `terminalAtual`.
    Terminal& atual() { return terminais[terminalAtual]; }

    /// Resets record n for a newly accepted terminal: `posicao`, `estado` and
    /// `editando` to 0 and the five texts of the sale to empty. `campo`,
    /// `formatoCampo` and `espera` stay, as does every other record. An index
    /// outside the table changes nothing.
    void ZeraTerminal(std::int16_t n);
};
