/*
 * The constructor opens first and then runs fstat on the descriptor, so the checks bear on the
 * very file that will be read, and any refusal leaves only an error number.
 */
#include "data/leitura.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

ArquivoLeitura::ArquivoLeitura(const std::filesystem::path& caminho)
    : fd_(::open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {
    if (fd_ < 0) {
        erro_ = errno;
        return;
    }
    struct stat estado{};
    if (::fstat(fd_, &estado) != 0) {
        erro_ = errno;
    } else if (!S_ISREG(estado.st_mode)) {
        erro_ = S_ISDIR(estado.st_mode) ? EISDIR : ENODEV;
    } else {
        tamanho_ = static_cast<std::uint64_t>(estado.st_size > 0 ? estado.st_size : 0);
        return;
    }
    ::close(fd_);
    // Keeps the destructor from closing the descriptor twice.
    fd_ = -1;
}

ArquivoLeitura::~ArquivoLeitura() {
    if (fd_ >= 0) ::close(fd_);
}
