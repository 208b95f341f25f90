#pragma once

#include <cstdint>
#include <filesystem>

/// A data file opened for reading. Opening never waits (a named pipe with no
/// writer would hold a blocking open forever), a terminal device by that name
/// does not become the program's controlling terminal, and only a regular
/// file is taken: a directory opens but holds no lines, a device or a pipe
/// may never end (/dev/zero) or wait for a writer.
class ArquivoLeitura {
public:
    explicit ArquivoLeitura(const std::filesystem::path& caminho);
    ~ArquivoLeitura();
    ArquivoLeitura(const ArquivoLeitura&) = delete;
    ArquivoLeitura& operator=(const ArquivoLeitura&) = delete;

    /// 0 when the file can be read; otherwise the system's error number
    /// (EISDIR for a directory, ENODEV for anything else that is no file).
    int erro() const { return erro_; }
    /// The descriptor to read from; -1 when `erro()` is not 0.
    int fd() const { return fd_; }
    /// Bytes of the file when it was opened.
    std::uint64_t tamanho() const { return tamanho_; }

private:
    int fd_ = -1;
    int erro_ = 0;
    std::uint64_t tamanho_ = 0;
};
