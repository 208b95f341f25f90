#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/codificacao.h"

/// Scans the lines of a file, fed in blocks of any size, and keeps the last
/// line whose key equals the code; its rest (columns 7 on) is the result. Lines end at
/// CR LF, at a lone CR or at a lone LF; a CR LF split between two blocks is
/// still one line end. A line that lies whole inside a block is read in
/// place; only a line that crosses blocks is gathered piece by piece, and
/// only up to `kLinhaMaxima` characters: a longer line matches no code.
class Varredura {
public:
    /// Columns 1 to 5 of a line hold its key.
    static constexpr std::size_t kLarguraChave = 5;
    /// Characters of the longest line that can be a record (line end not
    /// counted); a record is some 40.
    static constexpr std::size_t kLinhaMaxima = 4096;

    /// A scan for the lines whose key is `codigo`.
    explicit Varredura(std::int16_t codigo);

    /// The next block of the file, of any size.
    void alimenta(const char* dados, std::size_t tamanho);

    /// End of the file: a last line without a line end still counts; a file
    /// that ends with a line end has no empty line after it. The result is
    /// columns 7 on of the last matching line, counted in characters of the
    /// file's encoding and carried in Windows-1252, blanks trimmed, each
    /// control character (0 to 31, 127) turned into "?". The file is UTF-8
    /// when it is valid UTF-8 with a multi-byte sequence (`DetectorUtf8`);
    /// only lines that hold a byte above 0x7F are looked at for it (the
    /// search for line ends reads every byte anyway), and none once the file
    /// cannot be UTF-8. The key reads alike in
    /// both encodings: its number ends at the first byte that is not ASCII.
    std::string termina();

private:
    /// Reads the lines from `p` that end before `fim`, `n` being the length
    /// of the line before, and returns the start of the line that goes on in
    /// the next block. Nearly every line of a fixed-column file is as long as
    /// the one before it. Searching a line for its end cannot start before the
    /// end of the line before is found, so each line waits for the last; once
    /// two lines in a row had one length, the next line is taken to have it
    /// too, and that is checked by words that all depend on the line's start
    /// alone, while the next line is already being read. When the check
    /// fails, lines are searched for again until two in a row have one length,
    /// so that a file whose lengths vary is not checked in vain line by line.
    const char* linhasInteiras(const char* p, std::size_t n, const char* fim);

    /// Start of the line after the line end at `q`: after it, or after the LF
    /// of a CR LF, which may also be the first byte of the next block.
    const char* seguinte(const char* q, const char* fim);

    /// Whether the line of `n` characters at `p`, in the block that ends at
    /// `fim`, has another code's key. Five digits in a row, the key of nearly
    /// every line, are a key whose value is the number they write, so they
    /// match exactly when they are the code's five digits: the other ones are
    /// told by one test, where the block holds the word. Any other line is
    /// for `linhaInteira` to read.
    bool outroCodigo(const char* p, std::size_t n, const char* fim) const;

    /// Whether the key read from the first (at most five) characters of a line
    /// equals the code. The key is the leading-number value of them, blanks
    /// trimmed. Digits with blanks around them are read here directly;
    /// anything else goes through the general reader.
    bool casa(const char* colunas, std::size_t n) const;

    /// Bytes that hold one above 0x7F, a line or lines with their ends, for
    /// the encoding's detector.
    void detectaLinha(const char* p, std::size_t n);

    /// A line of `n` characters at `p` that lies whole in a block.
    void linhaInteira(const char* p, std::size_t n);

    /// A piece of a line that crosses blocks, without line end.
    void trecho(const char* p, std::size_t n);

    void decide(std::size_t tamanhoChave);

    /// Line end after a line gathered with `trecho`.
    void fechaLinha();

    enum class Estado : std::uint8_t { indefinido, casa, naoCasa };

    const int codigo_;
    std::uint64_t padrao_ = ~std::uint64_t{0};  // the code's five digits, as `palavra` reads them
    char chave_[kLarguraChave] = {};
    std::size_t colunas_ = 0;  // characters of the gathered line so far
    Estado estado_ = Estado::indefinido;
    std::string resto_;      // the gathered line, while it matches
    std::string resultado_;  // the last matching line, as read
    bool depoisDeCR_ = false;
    DetectorUtf8 detector_;
    /// kAltos while the file may still be UTF-8, so that the lines that hold
    /// a byte above 0x7F go to `detector_`; 0 once it cannot be.
    std::uint64_t altos_ = 0x8080808080808080;
    /// In the block being read, the first whole line that holds a byte above
    /// 0x7F; the detector reads from it to the block's last whole line.
    const char* primeiroAlto_ = nullptr;
};
