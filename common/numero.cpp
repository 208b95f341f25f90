/*
 * Reads numbers from text in a lenient and a strict way, and rounds and formats them. Both readers
 * first copy the accepted characters into a plain form with a period and a lower-case "e", then
 * let std::from_chars convert it, so the global locale plays no part. The lenient one stops at the
 * first character that does not fit and saturates oversized values; the strict one rejects the
 * whole text in both cases. The integer conversions take a double, round it and clamp it, so a
 * saturated reading can be passed straight to them.
 */
#include "common/numero.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace numero {

namespace {

bool ehBrancoIgnorado(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool ehDigito(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a character that is no hexadecimal digit; the caller also compares the result
// with its base, so one function serves octal too.
int valorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

/// The value of a decimal number text (sign, digits, ".", digits, "e", sign,
/// digits) that a double cannot hold: infinity with its sign when it is too
/// large, 0 when it is too small. Which one it is follows from the place of
/// its first significant digit, shifted by the exponent.
double foraDoAlcance(std::string_view numeroTexto) {
    std::size_t i = 0;
    const bool negativo = !numeroTexto.empty() && numeroTexto[0] == '-';
    // The sign is skipped here, after it was noted above, so that the digit loops start on a digit
    // or the period.
    if (!numeroTexto.empty() && (numeroTexto[0] == '-' || numeroTexto[0] == '+')) ++i;
    // Decimal order of the first significant digit: 0 for 1 to 9.99...
    std::int64_t ordem = 0;
    bool achou = false;
    std::int64_t inteiros = 0;
    // Leading zeros do not count. In "00123" the 1 is found first and the two digits after it give
    // order 2, that is 1.23 times 10 to the 2.
    for (; i < numeroTexto.size() && ehDigito(numeroTexto[i]); ++i) {
        if (achou) {
            ++inteiros;
        } else if (numeroTexto[i] != '0') {
            achou = true;
        }
    }
    if (achou) ordem = inteiros;
    if (i < numeroTexto.size() && numeroTexto[i] == '.') {
        for (++i; i < numeroTexto.size() && ehDigito(numeroTexto[i]); ++i) {
            if (achou) continue;
            // Each fraction digit up to and including the first significant one lowers the order:
            // "0.05" goes to -1 at the 0 and to -2 at the 5.
            --ordem;
            if (numeroTexto[i] != '0') achou = true;
        }
    }
    std::int64_t expoente = 0;
    if (i < numeroTexto.size() && numeroTexto[i] == 'e') {
        ++i;
        const bool expoenteNegativo = i < numeroTexto.size() && numeroTexto[i] == '-';
        if (i < numeroTexto.size() && (numeroTexto[i] == '-' || numeroTexto[i] == '+')) ++i;
        for (; i < numeroTexto.size() && ehDigito(numeroTexto[i]); ++i) {
            // Far beyond any double either way: stop counting.
            if (expoente < 1'000'000'000) expoente = expoente * 10 + (numeroTexto[i] - '0');
        }
        if (expoenteNegativo) expoente = -expoente;
    }
    // Zero is a sufficient dividing line because values near 1 fit in a double and never get here.
    // "1e400" has order 0 plus 400 and gives infinity; "0.001e-400" has -3 minus 400 and gives 0.
    // A negative value that is too small also gives plain 0.
    if (!achou || ordem + expoente < 0) return 0;
    return negativo ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
}

}  // namespace

double valor(std::string_view texto) {
    // Blanks are skipped wherever they stand, so drop them first.
    std::string s;
    s.reserve(texto.size());
    for (char c : texto) {
        // Dropping blanks joins the digits around them: "1 2" reads as 12.
        if (!ehBrancoIgnorado(c)) s.push_back(c);
    }

    std::size_t i = 0;
    // Kept on purpose: data files hold keys such as "&HC" (docs/kept-behaviour.md).
    if (s.size() >= 2 && s[0] == '&' &&
        (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        // The prefix must come first, without a sign. "&HC" gives 12, "&O19" stops at the 9 and
        // gives 1, and a prefix with no digits gives 0. Adding up in a double keeps long digit
        // runs from overflowing an integer.
        const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
        double v = 0;
        for (i = 2; i < s.size(); ++i) {
            const int d = valorHex(s[i]);
            if (d < 0 || d >= base) break;
            v = v * base + d;
        }
        return v;
    }

    // Find the extent of the longest leading decimal number, then convert it.
    std::string numeroTexto;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        numeroTexto.push_back(s[i]);
        ++i;
    }
    // One digit on either side of the period is enough: ".5" and "5." are numbers, while "-" and
    // "." give 0.
    bool temDigito = false;
    while (i < s.size() && ehDigito(s[i])) {
        numeroTexto.push_back(s[i++]);
        temDigito = true;
    }
    if (i < s.size() && s[i] == '.') {
        numeroTexto.push_back(s[i++]);
        while (i < s.size() && ehDigito(s[i])) {
            numeroTexto.push_back(s[i++]);
            temDigito = true;
        }
    }
    if (!temDigito) return 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        // The exponent is read ahead with its own index and joined only if it has digits, so "5E"
        // and "5E+" still give 5. D is rewritten as "e", the form std::from_chars knows: "1D3"
        // gives 1000.
        std::size_t j = i + 1;
        std::string expoente = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) expoente.push_back(s[j++]);
        bool temDigitoExpoente = false;
        while (j < s.size() && ehDigito(s[j])) {
            expoente.push_back(s[j++]);
            temDigitoExpoente = true;
        }
        if (temDigitoExpoente) numeroTexto += expoente;
    }
    double v = 0;
    const char* inicio = numeroTexto.data();
    // std::from_chars accepts a leading minus but not a plus.
    if (*inicio == '+') ++inicio;
    const auto r = std::from_chars(inicio, numeroTexto.data() + numeroTexto.size(), v);
    // On this error v is left unchanged, and the code alone does not tell too large from too
    // small, so the digits must decide.
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: saturate the way the digits point.
        return foraDoAlcance(numeroTexto);
    }
    return v;
}

// std::nearbyint follows the current rounding mode; halves go to even under the default one, so
// 2.5 gives 2 and 3.5 gives 4.
double arredondaPar(double v) { return std::nearbyint(v); }

namespace {
template <typename T>
T paraInteiro(double v) {
    // NaN compares false with both limits below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(v)) return 0;
    const double r = arredondaPar(v);
    // Limits are tested after rounding and before the cast, because casting an out-of-range double
    // is undefined. For 16 bits, 32767.5 rounds to 32768 and is clamped to 32767; infinities end
    // at the limits as well.
    if (r <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (r >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(r);
}
}  // namespace

std::int32_t paraInt32(double v) { return paraInteiro<std::int32_t>(v); }
std::int16_t paraInt16(double v) { return paraInteiro<std::int16_t>(v); }

std::string formata00(std::int64_t n) {
    const bool negativo = n < 0;
    // Work on the magnitude as unsigned so the smallest int64 does not overflow.
    std::uint64_t m = negativo ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::string digitos = std::to_string(m);
    // Padding comes before the sign, so the sign is not counted as a digit: -5 gives "-05".
    if (digitos.size() < 2) digitos.insert(0, "0");
    return negativo ? "-" + digitos : digitos;
}

std::string formataMilhar(double v, std::string_view separadorMilhar) {
    if (!std::isfinite(v)) v = 0;
    const double inteiro = std::round(v);  // halves away from zero
    // The sign is taken from the rounded value, so -0.4 gives "0,000" without a minus.
    const bool negativo = inteiro < 0;
    // The largest double has 309 digits before the period, so the buffer holds any finite value.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(inteiro),
                                 std::chars_format::fixed, 0);
    std::string digitos(buffer, r.ptr);
    while (digitos.size() < 4) digitos.insert(0, "0");
    std::string saida;
    if (negativo) saida.push_back('-');
    for (std::size_t k = 0; k < digitos.size(); ++k) {
        // A separator goes in wherever the digits left are a multiple of three, except at the
        // start: "1234567" gets one before the 2 and one before the 5. A value of 5, padded to
        // "0005", gives "0,005".
        if (k > 0 && (digitos.size() - k) % 3 == 0) saida += separadorMilhar;
        saida.push_back(digitos[k]);
    }
    return saida;
}

// `resultado` is written only on success, so a caller's earlier value survives a false return.
bool leRegional(std::string_view texto, std::string_view separadorMilhar,
                std::string_view separadorDecimal, double& resultado) {
    texto = apara(texto);
    std::string normalizado;
    std::size_t i = 0;
    if (i < texto.size() && (texto[i] == '+' || texto[i] == '-')) {
        if (texto[i] == '-') normalizado.push_back('-');
        ++i;
    }
    bool temDigito = false;
    // Integer part: digits, thousands separators ignored between them.
    while (i < texto.size()) {
        if (ehDigito(texto[i])) {
            normalizado.push_back(texto[i++]);
            temDigito = true;
        } else if (temDigito && !separadorMilhar.empty() &&
                   texto.substr(i, separadorMilhar.size()) == separadorMilhar &&
                   separadorMilhar != separadorDecimal) {
            // Group lengths are not checked: with "," as thousands separator, "1,23" reads as 123.
            // If both separators are equal, this branch is not taken and the mark counts as
            // decimal.
            i += separadorMilhar.size();
        } else {
            break;
        }
    }
    if (!separadorDecimal.empty() && texto.substr(i, separadorDecimal.size()) == separadorDecimal) {
        i += separadorDecimal.size();
        normalizado.push_back('.');
        while (i < texto.size() && ehDigito(texto[i])) {
            normalizado.push_back(texto[i++]);
            temDigito = true;
        }
    }
    if (!temDigito) return false;
    if (i < texto.size() &&
        (texto[i] == 'E' || texto[i] == 'e' || texto[i] == 'D' || texto[i] == 'd')) {
        std::size_t j = i + 1;
        std::string expoente = "e";
        if (j < texto.size() && (texto[j] == '+' || texto[j] == '-'))
            expoente.push_back(texto[j++]);
        bool temDigitoExpoente = false;
        while (j < texto.size() && ehDigito(texto[j])) {
            expoente.push_back(texto[j++]);
            temDigitoExpoente = true;
        }
        // Unlike in `valor`, an exponent mark without digits rejects the text.
        if (!temDigitoExpoente) return false;
        normalizado += expoente;
        i = j;
    }
    if (i != texto.size()) return false;
    double v = 0;
    const auto r = std::from_chars(normalizado.data(), normalizado.data() + normalizado.size(), v);
    // A number outside the range of a double is refused here too, not saturated.
    if (r.ec != std::errc()) return false;
    resultado = v;
    return true;
}

// The result views the caller's characters and is valid only as long as they are; a text of spaces
// alone gives an empty view.
std::string_view apara(std::string_view texto) {
    const auto inicio = texto.find_first_not_of(' ');
    if (inicio == std::string_view::npos) return {};
    const auto fim = texto.find_last_not_of(' ');
    return texto.substr(inicio, fim - inicio + 1);
}

}  // namespace numero
