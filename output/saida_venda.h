#pragma once

// `registraVenda` and `GImprime` keep their names from the design: see "Names
// kept from the design" in docs/development.md.

#include <string_view>

#include "interfaces/janela.h"
#include "terminal/comandos_tela.h"
#include "terminal/terminais.h"

/// The record of a closed item: five lines in the window's log and, when
/// printing is on, four print frames to the current terminal's printer.
class SaidaVenda {
public:
    SaidaVenda(TabelaTerminais& tabela, LogJanela& log, OpcoesImpressao& opcoes, ComandosTela& tela)
        : tabela_(tabela), log_(log), opcoes_(opcoes), tela_(tela) {}

    /// Logs and prints the item of the current terminal.
    void registraVenda();
    /// Prints `Dados` on the current terminal's printer, on the port chosen in
    /// the window, when printing is switched on; otherwise does nothing.
    void GImprime(std::string_view Dados);

private:
    TabelaTerminais& tabela_;
    LogJanela& log_;
    OpcoesImpressao& opcoes_;
    ComandosTela& tela_;
};
