#pragma once

#include <string>
#include <string_view>

/// Conversion between the terminals' 8-bit code page (Windows-1252) and UTF-8.
/// The core keeps every text as Windows-1252 bytes; only the window converts,
/// when it shows a text to a person or reads one from a control.
namespace codepage {

/// Each byte becomes its Windows-1252 character. The five bytes that code page
/// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control
/// characters of the same value, so no byte is ever lost.
std::string cp1252ParaUtf8(std::string_view bytes);

/// Each character becomes its Windows-1252 byte; a character the code page
/// cannot hold, or a malformed UTF-8 sequence, becomes "?".
std::string utf8ParaCp1252(std::string_view utf8);

/// Turns each control character (0 to 31 and 127) of `texto` into "?", so that
/// a text from a file is never sent to a terminal, a printer or the log as a
/// control. Every other byte stays.
void trocaControles(std::string& texto);

}  // namespace codepage
