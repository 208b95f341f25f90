// The number readers and patterns against small references: the
// leading-number value against strtod on the longest leading decimal number,
// the regional reader against strtod on plain numbers and against the same
// number with thousands separators put in, the patterns "0,000" and "#00"
// against integer formatting.
//
// Input: one byte that picks the regional separators, then the text.

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "common/numero.h"

namespace {

void falha(const char* oque, std::string_view texto) {
    std::fprintf(stderr, "numero_fuzz: %s; text (%zu bytes):", oque, texto.size());
    for (unsigned char c : texto) std::fprintf(stderr, " %02x", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

bool digito(char c) { return c >= '0' && c <= '9'; }

/// Whether the whole of `s` is a decimal number: sign, digits with an optional
/// fraction (at least one digit in all), an optional exponent with digits.
bool ehDecimal(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digitos = 0;
    while (i < s.size() && digito(s[i])) ++i, ++digitos;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && digito(s[i])) ++i, ++digitos;
    }
    if (digitos == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expoente = 0;
        while (i < s.size() && digito(s[i])) ++i, ++expoente;
        if (expoente == 0) return false;
    }
    return i == s.size();
}

/// strtod on a decimal number whose exponent letter may be D.
double strtodDecimal(std::string s) {
    for (char& c : s) {
        if (c == 'd' || c == 'D') c = 'e';
    }
    return std::strtod(s.c_str(), nullptr);
}

/// The leading-number value, the slow way: blanks out, then the longest
/// prefix that is a whole decimal number, read by strtod; hexadecimal and
/// octal digits after "&H" / "&O", as long as the value stays exact.
bool valorReferencia(std::string_view texto, double& v) {
    std::string s;
    for (char c : texto) {
        if (c != ' ' && c != '\t' && c != '\n') s.push_back(c);
    }
    if (s.size() >= 2 && s[0] == '&') {
        const char b = s[1];
        if (b == 'H' || b == 'h' || b == 'O' || b == 'o') {
            const int base = (b == 'H' || b == 'h') ? 16 : 8;
            std::uint64_t n = 0;
            for (std::size_t i = 2; i < s.size(); ++i) {
                const char c = s[i];
                int d = -1;
                if (digito(c)) d = c - '0';
                if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
                if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
                if (d < 0 || d >= base) break;
                if (n >= (std::uint64_t{1} << 49)) return false;  // past exact doubles
                n = n * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            }
            v = static_cast<double>(n);
            return true;
        }
    }
    for (std::size_t n = s.size(); n > 0; --n) {
        if (ehDecimal(std::string_view(s).substr(0, n))) {
            v = strtodDecimal(s.substr(0, n));
            return true;
        }
    }
    v = 0;
    return true;
}

void confereValor(std::string_view texto) {
    const double v = numero::valor(texto);
    if (std::isnan(v)) falha("the leading-number value is NaN", texto);
    double r = 0;
    if (valorReferencia(texto, r) && v != r) falha("the leading-number value differs", texto);

    // Whole numbers: rounded, halves to even, clamped to the type.
    const std::int32_t i32 = numero::paraInt32(v);
    const std::int16_t i16 = numero::paraInt16(v);
    if (std::fabs(v) < 1e9 && std::fabs(static_cast<double>(i32) - v) > 0.5) {
        falha("paraInt32 is not the nearest whole number", texto);
    }
    if (v >= 32767 && i16 != 32767) falha("paraInt16 does not clamp above", texto);
    if (v <= -32768 && i16 != -32768) falha("paraInt16 does not clamp below", texto);
    if (std::fabs(v) < 32000 && std::fabs(static_cast<double>(i16) - v) > 0.5) {
        falha("paraInt16 is not the nearest whole number", texto);
    }
    if (std::fabs(v - std::trunc(v)) == 0.5 && std::fabs(v) < 1e9 && i32 % 2 != 0) {
        falha("a half is not rounded to the even neighbour", texto);
    }
}

/// "0,000" by way of a 64-bit integer: halves away from zero, four digits
/// at least, groups of three.
void confereMilhar(double v, std::string_view separador, std::string_view texto) {
    const std::string s = numero::formataMilhar(v, separador);
    if (!std::isfinite(v) || std::fabs(v) >= 1e15) return;
    const long long n = std::llround(v);
    std::string digitos = std::to_string(n < 0 ? -n : n);
    while (digitos.size() < 4) digitos.insert(0, "0");
    std::string esperado = n < 0 ? "-" : "";
    for (std::size_t k = 0; k < digitos.size(); ++k) {
        if (k > 0 && (digitos.size() - k) % 3 == 0) esperado += separador;
        esperado += digitos[k];
    }
    if (s != esperado) falha("the pattern 0,000 differs", texto);
}

void confere00(double v, std::string_view texto) {
    if (!std::isfinite(v) || std::fabs(v) > 9e18) return;
    const auto n = static_cast<long long>(v);
    char buffer[32];
    if (n < 0) {
        std::snprintf(buffer, sizeof buffer, "-%02llu", 0ULL - static_cast<unsigned long long>(n));
    } else {
        std::snprintf(buffer, sizeof buffer, "%02lld", n);
    }
    if (numero::formata00(n) != buffer) falha("the pattern #00 differs", texto);
}

struct Separadores {
    std::string_view milhar;
    std::string_view decimal;
};

/// A plain number: blanks around, a sign, digits and a fraction after the
/// decimal separator (at least one digit), nothing else. Gives it in C form.
bool ehSimples(std::string_view s, std::string_view decimal, std::string& c) {
    s = numero::apara(s);
    c.clear();
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) c.push_back(s[i++]);
    std::size_t digitos = 0;
    while (i < s.size() && digito(s[i])) c.push_back(s[i++]), ++digitos;
    if (!decimal.empty() && s.substr(i, decimal.size()) == decimal) {
        i += decimal.size();
        c.push_back('.');
        while (i < s.size() && digito(s[i])) c.push_back(s[i++]), ++digitos;
    }
    return digitos > 0 && i == s.size();
}

void confereRegional(std::string_view texto, const Separadores& sep) {
    double v = 0;
    const bool lido = numero::leRegional(texto, sep.milhar, sep.decimal, v);
    std::string c;
    if (ehSimples(texto, sep.decimal, c)) {
        errno = 0;
        const double r = std::strtod(c.c_str(), nullptr);
        // Beyond the range of a double the reader may refuse the text.
        if (errno != ERANGE) {
            if (!lido) falha("a plain number is not read by the regional reader", texto);
            if (v != r) falha("the regional reader differs", texto);
        }
    }
    // Any character that is no digit, sign, exponent letter, blank or part of
    // a separator makes the text no number.
    for (char ch : texto) {
        if (digito(ch) || ch == '+' || ch == '-' || ch == ' ' || ch == 'e' || ch == 'E' ||
            ch == 'd' || ch == 'D' || sep.milhar.find(ch) != std::string_view::npos ||
            sep.decimal.find(ch) != std::string_view::npos) {
            continue;
        }
        if (lido) falha("a text with a foreign character was read as a number", texto);
    }
    if (!lido) return;
    if (std::isnan(v)) falha("the regional reader gave NaN", texto);
    // Thousands separators between the digits of the whole part change nothing.
    if (sep.milhar.empty() || sep.milhar == sep.decimal) return;
    const std::string_view t = numero::apara(texto);
    std::size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    std::string agrupado(t.substr(0, i));
    bool algum = false;
    while (i < t.size() && digito(t[i])) {
        if (algum) agrupado += sep.milhar;
        agrupado += t[i++];
        algum = true;
    }
    agrupado += t.substr(i);
    double w = 0;
    if (!numero::leRegional(agrupado, sep.milhar, sep.decimal, w) || w != v) {
        falha("thousands separators between digits change the regional reading", texto);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho == 0) return 0;
    static constexpr Separadores kSeparadores[] = {
        {".", ","}, {",", "."},    {"", ","}, {" ", ","}, {".", "."},
        {"'", "."}, {"\xA0", ","}, {"", ""},  {",", ""},  {"..", ","},
    };
    const Separadores& sep = kSeparadores[dados[0] % std::size(kSeparadores)];
    const std::string_view texto(reinterpret_cast<const char*>(dados + 1), tamanho - 1);

    confereValor(texto);
    const double v = numero::valor(texto);
    confereMilhar(v, sep.milhar, texto);
    confere00(v, texto);
    confereRegional(texto, sep);
    double r = 0;
    if (numero::leRegional(texto, sep.milhar, sep.decimal, r)) confereMilhar(r, sep.milhar, texto);
    return 0;
}
