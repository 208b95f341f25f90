#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace ferramentas::pdvterm {

/// The terminal's screen without a window: a VT100 emulator (libvterm) fed
/// with what the host sends to the screen, read back as rows of text. The host
/// writes Windows-1252; its printable bytes above 127 are shown as the
/// characters of that code page.
class TelaVirtual {
public:
    explicit TelaVirtual(int linhas = 24, int colunas = 80);
    ~TelaVirtual();
    TelaVirtual(const TelaVirtual&) = delete;
    TelaVirtual& operator=(const TelaVirtual&) = delete;

    /// Screen bytes as the host sent them (pass-through frames already out).
    void alimenta(std::string_view bytes);

    /// Every row in UTF-8, padded with blanks to the full width.
    std::vector<std::string> linhas() const;
    /// True when some row holds `texto` (blanks at the end of a row count).
    bool mostra(std::string_view texto) const;
    /// The rows with their trailing blanks cut, and the empty rows at the
    /// bottom left out.
    std::vector<std::string> linhasAparadas() const;
    /// Cursor row and column, 1-based.
    int linhaCursor() const;
    int colunaCursor() const;

private:
    int linhas_;
    int colunas_;
    VTerm* vt_;
    VTermScreen* tela_;
};

/// UTF-8 of one Windows-1252 byte (undefined codes give U+FFFD).
std::string cp1252ParaUtf8(unsigned char c);

}  // namespace ferramentas::pdvterm
