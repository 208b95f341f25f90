#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

/// How the text of a data file is read.
enum class Codificacao : std::uint8_t {
    cp1252,  ///< one byte a character, Windows-1252, as the terminals use
    utf8,    ///< valid UTF-8 with at least one multi-byte sequence
};

/// The UTF-8 byte-order mark some editors put at the start of a file.
inline constexpr std::string_view kMarcaUtf8 = "\xEF\xBB\xBF";

/// Tells, from a file fed in blocks of any size, whether it is UTF-8 text:
/// valid UTF-8 to its end (no overlong form, no surrogate, nothing above
/// U+10FFFF, no sequence cut short) that holds at least one multi-byte
/// sequence. Runs of ASCII are passed over eight bytes at a time, and once a
/// byte is found that UTF-8 does not allow, the rest is not looked at: a
/// Windows-1252 file with letters with accents is told at its first one.
class DetectorUtf8 {
public:
    /// The next block of the file.
    void alimenta(const char* dados, std::size_t tamanho);
    /// A line end: a sequence still open is cut short. Lines may be fed with
    /// their line ends left out, and ASCII lines not fed at all.
    void fimDeLinha() {
        if (falta_ > 0) valido_ = false;
    }
    /// What the file read so far is, taken as ending here.
    Codificacao codificacao() const {
        return valido_ && falta_ == 0 && multibyte_ ? Codificacao::utf8 : Codificacao::cp1252;
    }
    /// Whether the bytes so far are valid UTF-8 (a sequence may still be open).
    bool valido() const { return valido_; }
    /// Whether a multi-byte sequence has been seen whole.
    bool multibyte() const { return multibyte_; }

private:
    int falta_ = 0;               // continuation bytes still due
    unsigned char menor_ = 0x80;  // range of the next continuation byte
    unsigned char maior_ = 0xBF;
    bool valido_ = true;
    bool multibyte_ = false;
};
