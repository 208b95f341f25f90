#pragma once

#include <string_view>

#include "console/janela.h"
#include "net/terminais.h"
#include "terminal/comandos_tela.h"

/// The record of a closed item: five lines in the window's log and, when
/// printing is on, four print frames to the current terminal's printer.
class SaidaVenda {
public:
    SaidaVenda(TabelaTerminais& tabela, Janela& janela, ComandosTela& tela)
        : tabela_(tabela), janela_(janela), tela_(tela) {}

    /// Logs and prints the item of the current terminal.
    void registraVenda();
    /// Prints `Dados` on the current terminal's printer, on the port chosen in
    /// the window, when printing is switched on; otherwise does nothing.
    void GImprime(std::string_view Dados);

private:
    TabelaTerminais& tabela_;
    Janela& janela_;
    ComandosTela& tela_;
};
