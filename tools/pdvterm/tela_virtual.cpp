/*
 * Translates host bytes from Windows-1252 to UTF-8, feeds them to libvterm and reads its cell grid
 * back as text. All input enters through alimenta, and the emulator holds the resulting screen
 * between calls. The row queries build on linhas, which reads the whole grid afresh each time, so
 * they reflect what has been fed so far; the cursor queries ask the emulator's state layer
 * instead.
 */
#include "tools/pdvterm/tela_virtual.h"

#include <vterm.h>

#include <array>

namespace ferramentas::pdvterm {

namespace {

// Windows-1252 0x80..0x9F; 0 marks the five codes the page leaves undefined.
constexpr std::array<char32_t, 32> kCp1252Alto = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Appends one code point in the shortest UTF-8 form, six bits per continuation byte: 0x20AC takes
// the three-byte branch and gives E2 82 AC.
void utf8(char32_t u, std::string& s) {
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (u >> 18));
        s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
}

}  // namespace

// Only 0x80 to 0x9F need the table; elsewhere the byte equals its code point, so 0xE9 becomes C3
// A9.
std::string cp1252ParaUtf8(unsigned char c) {
    char32_t u = c;
    if (c >= 0x80 && c < 0xA0) {
        u = kCp1252Alto[c - 0x80];
        if (u == 0) u = 0xFFFD;
    }
    std::string s;
    utf8(u, s);
    return s;
}

TelaVirtual::TelaVirtual(int linhas, int colunas)
    : linhas_(linhas), colunas_(colunas), vt_(vterm_new(linhas, colunas)) {
    // The emulator reads UTF-8; the bytes are turned into it on the way in,
    // so the C1 range of Windows-1252 stays printable.
    vterm_set_utf8(vt_, 1);
    // The screen belongs to vt_ and goes away with it, so the destructor frees vt_ alone.
    tela_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(tela_, 1);
}

TelaVirtual::~TelaVirtual() { vterm_free(vt_); }

void TelaVirtual::alimenta(std::string_view bytes) {
    std::string u;
    // A lower bound only: a byte from 0x80 up grows to two or three.
    u.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            u += c;
        } else {
            u += cp1252ParaUtf8(b);
        }
    }
    // The parser keeps its state between calls, so an escape sequence may be split across two of
    // them.
    vterm_input_write(vt_, u.data(), u.size());
}

std::vector<std::string> TelaVirtual::linhas() const {
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(linhas_));
    for (int r = 0; r < linhas_; ++r) {
        std::string row;
        for (int c = 0; c < colunas_; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(tela_, VTermPos{r, c}, &cell);
            if (cell.width == 0) continue;  // second half of a wide character
            // A cell never written still takes a column, so later text stays aligned.
            if (cell.chars[0] == 0) {
                row += ' ';
                continue;
            }
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
                utf8(cell.chars[i], row);
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Rows are searched one by one, so text that wraps onto the next row is not found. The search text
// must be UTF-8, like the rows.
bool TelaVirtual::mostra(std::string_view texto) const {
    for (const std::string& row : linhas()) {
        if (row.find(texto) != std::string::npos) return true;
    }
    return false;
}

std::vector<std::string> TelaVirtual::linhasAparadas() const {
    std::vector<std::string> rows = linhas();
    for (std::string& row : rows) {
        // In an all-blank row the search gives npos, and npos + 1 wraps to 0, which erases the
        // whole row.
        row.erase(row.find_last_not_of(' ') + 1);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

int TelaVirtual::linhaCursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    // libvterm counts from 0.
    return p.row + 1;
}

int TelaVirtual::colunaCursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p.col + 1;
}

}  // namespace ferramentas::pdvterm
