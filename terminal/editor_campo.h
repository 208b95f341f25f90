#pragma once

// `Gget`, `Gtrtecla` and `ajusta_ponto` keep their names from the design: see
// "Names kept from the design" in docs/development.md.

#include <cstdint>
#include <string_view>

#include "terminal/comandos_tela.h"
#include "terminal/terminais.h"

/// The masked field editor: turns one terminal's keystrokes into a typed value
/// under a mask, echoing through the screen commands. Works on the slot of
/// `terminalAtual`; the key is `tecla`, which it also uses as its echo text.
///
/// Mask characters: "9" digit or "/" ("." starts the decimal alignment), "A"
/// capital letter, "X" any character, "*" digit echoed as "*", ETX collects raw
/// input up to an ETX (its first 16 characters; the rest is dropped); "." and
/// "/" are separators the editor writes itself.
class EditorCampo {
public:
    EditorCampo(TabelaTerminais& tabela, ComandosTela& tela) : tabela_(tabela), tela_(tela) {}

    /// Starts a field with mask `formato`; 0 (and no change) if one is active.
    std::int16_t Gget(std::string_view formato);
    /// Handles the key in `tecla`; 1 when the field has ended with it.
    std::int16_t Gtrtecla();
    /// Right-aligns what was typed against the mask's first "." (decimal point).
    void ajusta_ponto();

private:
    std::int16_t passoFinal();
    void ecoa(std::string_view texto);

    TabelaTerminais& tabela_;
    ComandosTela& tela_;
};
