#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/codificacao.h"

/// The two kinds of data file.
enum class TipoArquivo : std::uint8_t {
    usuarios,  ///< usuario.txt: code, blank, name
    produtos,  ///< produto.txt: code, description, price, weigh flag
};

/// One problem of a data file: the line (1 on; 0 for the file as a whole)
/// and what is wrong, in the shop's language, as Windows-1252 bytes.
struct Problema {
    std::size_t linha = 0;
    std::string oque;
};

/// What the check of one file found.
struct Verificacao {
    /// 0 when the file was read; otherwise the system's error number, and
    /// nothing else is said.
    int erro = 0;
    Codificacao codificacao = Codificacao::cp1252;
    /// The problems in the order of the lines, the first `kMaxProblemas`.
    std::vector<Problema> problemas;
    /// Problems found in all, also those beyond the ones kept.
    std::size_t total = 0;
};

/// Problems kept of one file; the count goes on beyond them.
inline constexpr std::size_t kMaxProblemas = 1000;

/// Reads the data file `caminho` of kind `tipo` (twice: once to tell its
/// encoding, once by line) and names what would make a lookup answer other
/// than the shop meant: a tab in the fixed columns, a line too short for its
/// fields, a description that begins with a blank, a price with no digit, a
/// weigh flag other than 1, 0 or a blank, a code on two lines, a code no
/// terminal can type, a control character, a character Windows-1252 lacks, an
/// empty file, a file that is neither UTF-8 nor Windows-1252 text. The forms
/// a lookup reads as meant add nothing: codes with blanks around them, a line
/// without weigh flag, a last line without a line end, blank lines.
Verificacao verificaArquivo(const std::filesystem::path& caminho, TipoArquivo tipo);

/// The kind of data file the name `caminho` ends in: produto.txt is products,
/// anything else operators.
TipoArquivo tipoPeloNome(const std::filesystem::path& caminho);
