#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/regional.h"
#include "data/arquivos.h"
#include "output/saida_venda.h"
#include "sale/guarda_operador.h"
#include "terminal/comandos_tela.h"
#include "terminal/editor_campo.h"
#include "terminal/terminais.h"

/// The sale dialogue every terminal runs: login, product, quantity or weight,
/// close of the item. One call of `TrataTerminais` is one step for the terminal
/// `terminalAtual`, with `tecla` as its input. The operator codes it checks
/// go past `guarda`, which holds back an address that keeps typing wrong ones.
/// The prompt states are rows of a table in dialogo.cpp (clear or not, row,
/// text, mask, next state); each input state has its own function.
/// `TrataTerminais` keeps its name from the design (docs/development.md,
/// "Names kept from the design").
class DialogoVenda {
public:
    DialogoVenda(TabelaTerminais& tabela, ComandosTela& tela, EditorCampo& editor,
                 ArquivosDados& arquivos, SaidaVenda& saida, GuardaOperador& guarda,
                 Regional regional)
        : tabela_(tabela),
          tela_(tela),
          editor_(editor),
          arquivos_(arquivos),
          saida_(saida),
          guarda_(guarda),
          regional_(std::move(regional)) {}

    void TrataTerminais();

    /// The weight text of a scale answer as collected in `campo`: characters
    /// 2 to 6 read as a number by the regional settings, formatted "0,000";
    /// ESC alone gives 0. None when those characters are no such number
    /// (empty, or with anything else in them): the answer is no reading.
    std::optional<std::string> textoPeso(std::string_view campo) const;

    enum class Depois : std::uint8_t;
    struct Prompt;

private:
    // One function per state: the prompt states are rows of one table and
    // share `mostraPrompt`; each input state has its own.
    void mostraPrompt(const Prompt& p);
    void leCodigoOperador(Terminal& t);
    void leCodigoProduto(Terminal& t);
    void leQuantidade(Terminal& t);
    void leRespostaBalanca(Terminal& t);
    void aguardaTecla(Terminal& t);

    TabelaTerminais& tabela_;
    ComandosTela& tela_;
    EditorCampo& editor_;
    ArquivosDados& arquivos_;
    SaidaVenda& saida_;
    GuardaOperador& guarda_;
    Regional regional_;
};
