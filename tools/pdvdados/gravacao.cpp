#include "tools/pdvdados/gravacao.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "data/caminho_dados.h"

namespace ferramentas::pdvdados {

namespace {

std::string falha(const std::string& oque, const std::filesystem::path& p) {
    return oque + " " + p.string() + ": " + std::strerror(errno);
}

bool escreveTudo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool gravaArquivo(const std::filesystem::path& destino, std::string_view bytes, std::string& erro) {
    const std::filesystem::path alvo = caminhoEditado(destino);
    std::string modelo = alvo.string() + ".novo-XXXXXX";
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0) {
        erro = falha("cannot create a file beside", alvo);
        return false;
    }
    const std::filesystem::path novo = modelo;
    struct stat estado{};
    const bool existe = ::stat(alvo.c_str(), &estado) == 0;
    const mode_t modo = existe ? (estado.st_mode & 07777) : 0644;
    const bool escrito = ::fchmod(fd, modo) == 0 && escreveTudo(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !escrito) {
        erro = falha("cannot write", novo);
        ::unlink(novo.c_str());
        return false;
    }
    if (existe) {
        // The earlier file stays under its other name through a second link,
        // so that the name itself is never missing.
        const std::filesystem::path anterior = alvo.string() + ".anterior";
        ::unlink(anterior.c_str());
        if (::link(alvo.c_str(), anterior.c_str()) != 0) {
            erro = falha("cannot keep the earlier file as", anterior);
            ::unlink(novo.c_str());
            return false;
        }
    }
    if (::rename(novo.c_str(), alvo.c_str()) != 0) {
        erro = falha("cannot rename the new file to", alvo);
        ::unlink(novo.c_str());
        return false;
    }
    return true;
}

}  // namespace ferramentas::pdvdados
