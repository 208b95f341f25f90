#pragma once

// `Text1`, `btIniciar`, `VPorta`, `VConectados` and `chkimprimir` keep their
// names from the design: see "Names kept from the design" in
// docs/development.md.

#include <cstdint>
#include <string>
#include <string_view>

/// The log `Text1` of the main window, as the core writes it: appended to only.
struct LogJanela {
    virtual ~LogJanela() = default;

    /// Appends `texto` (Windows-1252 bytes) to the end of the log, with no line
    /// break added.
    virtual void anexaLog(std::string_view texto) = 0;
};

/// Where a closed item is printed: nowhere, or the terminal port chosen with
/// the window's option buttons.
enum class DestinoImpressao : std::uint8_t { Nenhum, Serial0, Serial1, Paralela };

/// The print options of the main window: `chkimprimir` and the three option
/// buttons, read as one question at every call.
struct OpcoesImpressao {
    virtual ~OpcoesImpressao() = default;

    /// `Nenhum` while `chkimprimir` is not ticked; otherwise the port of the
    /// selected option button (`optImprimirSerial`, `optImprimirSerial1`,
    /// `optImprimirParalela`).
    virtual DestinoImpressao destinoImpressao() = 0;
};

/// The controls of the main window that the connection server drives.
struct PainelConexoes {
    virtual ~PainelConexoes() = default;

    /// Caption of `btIniciar` ("Inicia" or "Termina").
    virtual std::string captionIniciar() = 0;
    /// Sets the caption of `btIniciar`.
    virtual void defineCaptionIniciar(std::string_view caption) = 0;
    /// Text of `VPorta`.
    virtual std::string textoPorta() = 0;
    /// Removes every line of `VConectados`.
    virtual void limpaConectados() = 0;
    /// Adds a line at the end of `VConectados`.
    virtual void adicionaConectado(std::string_view linha) = 0;
};

/// The main window `FrmTerminal` as the host's logic sees it: its log, its
/// print options and the panel of the connection server. Every text is
/// Windows-1252 bytes; the window converts for display.
struct Janela : LogJanela, OpcoesImpressao, PainelConexoes {};
