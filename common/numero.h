#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Number reading and formatting shared by the host: the leading-number value
/// of a text, rounding to whole numbers, and the patterns "#00" and "0,000".
namespace numero {

/// Leading-number value of a text. Spaces, tabs and line feeds are skipped
/// wherever they stand; then the longest leading number is read: an optional
/// sign, digits, an optional fraction after a period (always the period), an
/// optional exponent (E or D, optional sign, digits), or "&H" / "&O" followed by
/// hexadecimal / octal digits. The first character that cannot continue the
/// number ends it. A text with no number at its start gives 0.
double valor(std::string_view texto);

/// Rounds to the nearest whole number, halves to the even neighbour.
double arredondaPar(double v);

/// Whole-number conversions that round half to even and clamp to the range of
/// the target type, so that an oversized text never overflows.
std::int32_t paraInt32(double v);
std::int16_t paraInt16(double v);

/// Pattern "#00": the whole number in decimal with at least two digits
/// (a minus sign in front when negative). Independent of regional settings.
std::string formata00(std::int64_t n);

/// Pattern "0,000": the value rounded to a whole number (halves away from zero),
/// at least four digits, grouped by three from the right with `separadorMilhar`.
std::string formataMilhar(double v, std::string_view separadorMilhar);

/// Reads a whole text as a number the way regional settings read numbers:
/// blanks around it, an optional sign, digits that may carry thousands
/// separators, an optional fraction after the decimal separator and an optional
/// exponent. Returns false when the text is not such a number (empty, letters,
/// a lone sign, trailing garbage).
bool leRegional(std::string_view texto, std::string_view separadorMilhar,
                std::string_view separadorDecimal, double& resultado);

/// Drops leading and trailing spaces (32) only; tabs and all else stay.
std::string_view apara(std::string_view texto);

}  // namespace numero
