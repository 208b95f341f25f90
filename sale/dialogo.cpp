#include "sale/dialogo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/numero.h"

namespace {

constexpr std::string_view kMascaraOperador = "****";
constexpr std::string_view kMascaraCodigo = "9999";
constexpr std::string_view kMascaraBalanca = "\x03";  // collect up to ETX
/// Ticks of the one-second timer the scale is given to answer.
constexpr std::int16_t kEsperaBalanca = 4;

/// True when a completed field holds nothing, or was abandoned with ESC.
bool vazioOuAbandonado(const std::string& campo) { return campo.empty() || campo == "\x1b"; }

}  // namespace

/// What a prompt state does besides showing its text and starting its field.
enum class DialogoVenda::Depois : std::uint8_t {
    Nada,
    PedeBalanca,    ///< `campo` emptied, the scale asked, its countdown started
    RegistraVenda,  ///< the sale record of the item, after the next state is set
};

/// One prompt state: a step that ignores `tecla`, shows its text and moves on.
struct DialogoVenda::Prompt {
    EstadoDialogo estado;
    bool limpaTela;  ///< clear the screen first (which leaves the cursor on row 1)
    int linha;       ///< the text's row; without a clear the cursor goes to column 1 of it
    std::string_view texto;
    std::string_view mascara;  ///< the field started after the text; empty: none
    EstadoDialogo proximo;
    Depois depois;
};

namespace {

using Prompt = DialogoVenda::Prompt;
using Depois = DialogoVenda::Depois;
using E = EstadoDialogo;

// The prompt states, one row each. A new prompt is a new row (and its state).
// clang-format off
constexpr std::array kPrompts = {
    //     state               clear  row  text                   mask              next state        then
    Prompt{E::PromptOperador,   true,  1,  "OPERADOR: ",          kMascaraOperador, E::CodigoOperador, Depois::Nada},
    Prompt{E::PromptProduto,    true,  1,  "PRODUTO: ",           kMascaraCodigo,   E::CodigoProduto,  Depois::Nada},
    Prompt{E::PromptQuantidade, false, 2,  "QTD:",                kMascaraCodigo,   E::Quantidade,     Depois::Nada},
    Prompt{E::PedePeso,         true,  1,  "AGUARDANDO PESO...",  kMascaraBalanca,  E::AguardaPeso,    Depois::PedeBalanca},
    Prompt{E::FechaItem,        true,  1,  "VENDA FINALIZADA",    "",               E::PromptProduto,  Depois::RegistraVenda},
};
// clang-format on

/// The row of prompt state `estado`; the table's end for an input state.
constexpr const Prompt* promptDe(EstadoDialogo estado) {
    const Prompt* p = kPrompts.begin();
    while (p != kPrompts.end() && p->estado != estado) ++p;
    return p;
}

constexpr bool temPrompt(EstadoDialogo estado) { return promptDe(estado) != kPrompts.end(); }

constexpr bool linhasCoerentes() {
    for (const Prompt& p : kPrompts) {
        if (p.limpaTela && p.linha != 1) return false;
    }
    return true;
}
static_assert(linhasCoerentes(), "a prompt that clears the screen writes on row 1");
static_assert(temPrompt(E::PromptOperador) && temPrompt(E::PromptProduto) &&
                  temPrompt(E::PromptQuantidade) && temPrompt(E::PedePeso) &&
                  temPrompt(E::FechaItem),
              "every prompt state has its row");

}  // namespace

std::optional<std::string> DialogoVenda::textoPeso(std::string_view campo) const {
    // Kept on purpose: ESC closes the item with a weight of 0 (docs/kept-behaviour.md).
    if (campo == "\x1b") return numero::formataMilhar(0, regional_.separadorMilhar);
    // The first character collected is always skipped; five characters follow.
    // Kept on purpose as well.
    const std::string_view fatia = campo.size() >= 2 ? campo.substr(1, 5) : std::string_view{};
    double peso = 0;
    if (!numero::leRegional(fatia, regional_.separadorMilhar, regional_.separadorDecimal, peso)) {
        // Empty, or garbled on the line (a byte pair of a telnet keep-alive
        // among the digits): no reading, the scale is asked again.
        return std::nullopt;
    }
    return numero::formataMilhar(peso, regional_.separadorMilhar);
}

void DialogoVenda::TrataTerminais() {
    Terminal& t = tabela_.atual();
    // Every state has its step and there is no default, so -Wswitch names a
    // state left without one; a value outside the states does nothing.
    // Kept on purpose: a prompt state ignores `tecla`, so the key after each
    // completed field, and after "VENDA FINALIZADA", is used up.
    switch (t.estado) {
        case EstadoDialogo::PromptOperador:
        case EstadoDialogo::PromptProduto:
        case EstadoDialogo::PromptQuantidade:
        case EstadoDialogo::PedePeso:
        case EstadoDialogo::FechaItem:
            mostraPrompt(*promptDe(t.estado));
            break;
        case EstadoDialogo::CodigoOperador:
            leCodigoOperador(t);
            break;
        case EstadoDialogo::CodigoProduto:
            leCodigoProduto(t);
            break;
        case EstadoDialogo::Quantidade:
            leQuantidade(t);
            break;
        case EstadoDialogo::AguardaPeso:
            leRespostaBalanca(t);
            break;
        case EstadoDialogo::OperadorNaoEncontrado:
            aguardaTecla(t);
            break;
    }
}

void DialogoVenda::mostraPrompt(const Prompt& p) {
    Terminal& t = tabela_.atual();
    if (p.limpaTela) {
        tela_.Glimpa();
    } else {
        tela_.Gposcur(p.linha, "1");
    }
    tela_.Gescreve(p.texto);
    if (p.depois == Depois::PedeBalanca) {
        std::string().swap(t.campo);  // empty, its memory given back
        tela_.GpedePeso();
    }
    if (!p.mascara.empty()) editor_.Gget(p.mascara);
    t.estado = p.proximo;
    if (p.depois == Depois::PedeBalanca) t.espera = kEsperaBalanca;
    if (p.depois == Depois::RegistraVenda) saida_.registraVenda();
}

void DialogoVenda::leCodigoOperador(Terminal& t) {
    // While the terminal's address waits after wrong codes, no key is
    // taken: the prompt shown at a reconnection gets no code either.
    if (guarda_.segura()) return;
    if (editor_.Gtrtecla() != 1) return;
    if (vazioOuAbandonado(t.campo)) {
        t.estado = EstadoDialogo::PromptOperador;
        return;
    }
    const auto codigo = numero::paraInt16(numero::valor(numero::apara(t.campo)));
    t.operador = arquivos_.operadorGet(codigo);
    if (!t.operador.empty()) {
        guarda_.codigoCerto();
        t.estado = EstadoDialogo::PromptProduto;
        return;
    }
    tela_.Glimpa();
    tela_.Gescreve("OPERADOR");
    tela_.Gposcur(2, "1");
    tela_.Gescreve("NAO ENCONTRADO");
    t.estado = EstadoDialogo::OperadorNaoEncontrado;
    // An operator file that cannot be read says nothing of the code.
    if (!arquivos_.leituraFalhou()) guarda_.codigoErrado();
}

void DialogoVenda::leCodigoProduto(Terminal& t) {
    if (editor_.Gtrtecla() != 1) return;
    if (vazioOuAbandonado(t.campo)) {
        // Kept on purpose: an empty product field logs the operator out.
        t.estado = EstadoDialogo::PromptOperador;
        return;
    }
    // "0" in front makes a text that begins with "/" read as product 0.
    const std::string texto = "0" + std::string(numero::apara(t.campo));
    const auto codigo = numero::paraInt16(numero::valor(texto));
    t.produto = arquivos_.produtoGet(codigo);
    if (t.produto.empty()) {
        t.estado = EstadoDialogo::PromptProduto;
        return;
    }
    t.descricao = ArquivosDados::produtoGetDescricao(t.produto);
    t.valor = ArquivosDados::produtoGetValor(t.produto);
    t.estado = ArquivosDados::produtoGetPesar(t.produto) == "1" ? EstadoDialogo::PedePeso
                                                                : EstadoDialogo::PromptQuantidade;
}

void DialogoVenda::leQuantidade(Terminal& t) {
    if (editor_.Gtrtecla() != 1) return;
    if (vazioOuAbandonado(t.campo)) {
        tela_.Gposcur(2, "1");
        tela_.Gescreve(seq::kApagaAteFimLinha);
        t.estado = EstadoDialogo::PromptQuantidade;
        return;
    }
    t.quantidade = t.campo;
    t.estado = EstadoDialogo::FechaItem;
}

void DialogoVenda::leRespostaBalanca(Terminal& t) {
    if (editor_.Gtrtecla() != 1) {
        if (t.espera != 0) return;
        // The countdown has run out: drop a partial answer and ask again.
        std::string().swap(t.campo);
        tela_.GpedePeso();
        t.espera = kEsperaBalanca;
        return;
    }
    const std::optional<std::string> peso = textoPeso(t.campo);
    if (!peso) {  // an empty answer, or one with no weight in it
        editor_.Gget(kMascaraBalanca);
        t.estado = EstadoDialogo::PedePeso;
        t.espera = kEsperaBalanca;
        return;
    }
    t.quantidade = *peso;
    t.estado = EstadoDialogo::FechaItem;
    t.espera = 0;
}

void DialogoVenda::aguardaTecla(Terminal& t) {
    // "NAO ENCONTRADO" stays while the address waits: keys are dropped,
    // an Enter kept for the end of the wait.
    if (guarda_.segura()) return;
    // Kept on purpose: no field is started, the key goes to the operator
    // field that has ended.
    if (editor_.Gtrtecla() == 1) t.estado = EstadoDialogo::PromptOperador;
}
