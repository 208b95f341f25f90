#pragma once

#include <string>
#include <string_view>

/// The operations the host's logic needs of the main window `FrmTerminal`.
/// Every text is Windows-1252 bytes; the window converts for display.
struct Janela {
    virtual ~Janela() = default;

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
    /// Appends `texto` to the end of the log `Text1`, with no line break added.
    virtual void anexaLog(std::string_view texto) = 0;
    /// True unless `chkimprimir` is not ticked.
    virtual bool imprimir() = 0;
    /// True while `optImprimirSerial` ("Serial 0") is selected.
    virtual bool imprimirSerial0() = 0;
    /// True while `optImprimirSerial1` ("Serial 1") is selected.
    virtual bool imprimirSerial1() = 0;
    /// True while `optImprimirParalela` ("Paralela") is selected.
    virtual bool imprimirParalela() = 0;
};
