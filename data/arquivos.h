#pragma once

// `operadorGet`, `produtoGet` and `produtoGetDescricao`, `produtoGetValor`,
// `produtoGetPesar` keep their names from the design: see "Names kept from the
// design" in docs/development.md.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "data/varredura.h"
#include "interfaces/janela.h"

/// The operator file `usuario.txt` and the product file `produto.txt`, fixed
/// column texts in the program's own directory. Each lookup opens the file,
/// reads it to the end and closes it; the last line whose key matches decides.
/// Only a regular file is read (a directory, device, named pipe or socket by
/// that name is refused, and opening never waits), and a line longer than
/// `kLinhaMaxima` is no record: it is passed over without being kept.
class ArquivosDados {
public:
    /// Bytes read from the file at a time; a line may be longer than this.
    static constexpr std::size_t kTamanhoBuffer = std::size_t{256} * 1024;
    /// Characters of the longest line that can be a record (line end not
    /// counted); a record is some 40.
    static constexpr std::size_t kLinhaMaxima = Varredura::kLinhaMaxima;

    /// `diretorio` is the directory of the program's executable; failures to
    /// open a file are reported in `log`.
    ArquivosDados(std::filesystem::path diretorio, LogJanela& log)
        : diretorio_(std::move(diretorio)), log_(log) {}

    /// Reads `bytes` (at least one) at a time from now on. A small buffer
    /// serves small files as well, lines that cross its end included.
    void defineTamanhoBuffer(std::size_t bytes) { tamanhoBuffer_ = bytes > 0 ? bytes : 1; }

    /// Name of the operator with code `xidOperador`; empty when not found,
    /// or when the file cannot be read.
    std::string operadorGet(std::int16_t xidOperador);
    /// Product record (the line from column 7 on, blanks trimmed) of code
    /// `xidProduto`; empty when not found, or when the file cannot be read.
    std::string produtoGet(std::int16_t xidProduto);
    /// True when the last lookup could not read its file (its error entry is
    /// in the log): its empty answer then says nothing about the code.
    bool leituraFalhou() const { return leituraFalhou_; }

    /// Record positions 1 to 20, blanks trimmed.
    static std::string produtoGetDescricao(std::string_view xstring);
    /// Record positions 22 to 29, blanks trimmed.
    static std::string produtoGetValor(std::string_view xstring);
    /// Record position 31, blanks trimmed: one character or empty.
    static std::string produtoGetPesar(std::string_view xstring);

private:
    std::string procura(const char* nomeArquivo, std::int16_t codigo);
    /// Appends the error entry for a file that could not be opened or read,
    /// marks the lookup as failed and answers its empty result.
    std::string falha(const std::filesystem::path& caminho, int erro);

    std::filesystem::path diretorio_;
    LogJanela& log_;
    std::size_t tamanhoBuffer_ = kTamanhoBuffer;
    bool leituraFalhou_ = false;
};
