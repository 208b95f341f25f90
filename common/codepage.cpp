/*
 * Converts text between Windows-1252 bytes and UTF-8, and masks control characters in place. Both
 * directions go through Unicode code points and share one table for the bytes 0x80 to 0x9F, read
 * by index one way and searched by value the other. Whatever cannot be converted becomes '?', so
 * no call reports an error.
 */
#include "common/codepage.h"

#include <array>
#include <cstdint>

namespace codepage {

namespace {

// Unicode code points of the bytes 0x80 to 0x9F; the rest map to themselves.
// The five bytes Windows-1252 leaves undefined keep their own value.
constexpr std::array<char32_t, 32> kAlto = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Three bytes are the longest form needed: the largest code point passed in is the table's 0x2122.
// For 0xC3 the middle branch gives C3 83.
void anexaUtf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (c >> 6)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xE0 | (c >> 12)));
        s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// 0x20AC is found at index 0 and gives byte 0x80. A code point from 0x80 to 0x9F passes only if
// the table holds it, so 0x81 stays and 0x80 becomes '?'.
char paraByte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (std::size_t i = 0; i < kAlto.size(); ++i) {
        if (kAlto[i] == c) return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

std::string cp1252ParaUtf8(std::string_view bytes) {
    std::string s;
    s.reserve(bytes.size());
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        anexaUtf8(s, (u >= 0x80 && u < 0xA0) ? kAlto[u - 0x80] : char32_t{u});
    }
    return s;
}

std::string utf8ParaCp1252(std::string_view utf8) {
    std::string s;
    s.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            s.push_back('?');
            ++i;
            continue;
        }
        // The last continuation byte sits at i + extra, so that index must lie inside the text
        // before the loop reads it.
        bool valido = i + static_cast<std::size_t>(extra) < utf8.size();
        for (int k = 1; valido && k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(utf8[i + k]);
            if ((cont & 0xC0) != 0x80) {
                valido = false;
            } else {
                c = (c << 6) | (cont & 0x3F);
            }
        }
        if (!valido) {
            s.push_back('?');
            // Only the lead byte is skipped, so a valid character right after a broken sequence
            // survives: C3 41 gives "?A".
            ++i;
            continue;
        }
        s.push_back(paraByte(c));
        i += static_cast<std::size_t>(extra) + 1;
    }
    return s;
}

// CR, LF and tab are replaced too; bytes from 0x80 up stay, and the length does not change.
void trocaControles(std::string& texto) {
    for (char& c : texto) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '?';
    }
}

}  // namespace codepage
