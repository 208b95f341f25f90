#pragma once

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

private:
    TabelaTerminais& tabela_;
    ComandosTela& tela_;
    EditorCampo& editor_;
    ArquivosDados& arquivos_;
    SaidaVenda& saida_;
    GuardaOperador& guarda_;
    Regional regional_;
};
