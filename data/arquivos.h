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

#include "data/codificacao.h"
#include "data/varredura.h"
#include "interfaces/janela.h"

/// The operator file `usuario.txt` and the product file `produto.txt`, fixed
/// column texts in the program's own directory. Each lookup opens the file,
/// reads it to the end and closes it; the last line whose key matches decides.
/// Only a regular file is read (a directory, device, named pipe or socket by
/// that name is refused, and opening never waits), and a line longer than
/// `kLinhaMaxima` is no record: it is passed over without being kept.
///
/// A file that is valid UTF-8 and holds a multi-byte sequence is read by
/// character (a byte-order mark at its start dropped) and its names and records
/// carried on in Windows-1252; any other file is read as Windows-1252. That is
/// told again at every lookup, as the file may have been saved anew.
class ArquivosDados {
public:
    /// Error entries of one file that the log takes before the one a minute.
    static constexpr std::uint32_t kErrosLivres = 3;
    /// Ticks of the one-second timer between two error entries of one file
    /// once its free ones are used.
    static constexpr std::int64_t kTiquesEntreErros = 60;

    /// Problems of one file that its entry at the start lists.
    static constexpr std::size_t kProblemasNaEntrada = 5;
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

    /// Checks both files once, as listening starts, and logs one entry for
    /// each file that has a problem: the file the shop edits (where a link by
    /// its name points), how many problems, and the first few lines with
    /// what is wrong. A sound file adds nothing.
    void verificaNoInicio();

    /// One tick of the window's one-second timer: counts the minute of the
    /// bound on error entries. A file that cannot be read is no wrong code,
    /// so nothing slows the lookups that fail; each would add an entry.
    void tique();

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

    /// The bound on one file's error entries: the first `kErrosLivres`, then
    /// one a minute; a file with a minute of quiet starts afresh.
    struct LimiteErros {
        std::int64_t desde = 0;         ///< tick of the last entry logged
        std::uint32_t registradas = 0;  ///< entries logged since it started afresh
        bool omitiu = false;            ///< an entry was held back since the last one
    };
    /// Whether the error entry of file `indice` (0 operators, 1 products) is logged now.
    bool registraErro(std::size_t indice);

    std::filesystem::path diretorio_;
    LogJanela& log_;
    std::size_t tamanhoBuffer_ = kTamanhoBuffer;
    bool leituraFalhou_ = false;
    LimiteErros limites_[2];
    std::int64_t agora_ = 0;
};
