#include "data/arquivos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "common/codepage.h"
#include "common/entrada_erro.h"
#include "common/mensagens.h"
#include "common/numero.h"

namespace {

/// The label of the error entry of a data file that cannot be opened or read.
constexpr std::string_view kRotuloArquivo = "Arquivo: ";

/// Characters `inicio` (0-based) to `inicio + quantos` of `texto`, as far as
/// they lie inside it, blanks trimmed.
std::string recorta(std::string_view texto, std::size_t inicio, std::size_t quantos) {
    if (inicio >= texto.size()) return {};
    return std::string(numero::apara(texto.substr(inicio, quantos)));
}

/// The read buffer starts on a page boundary: the system copies file data
/// into an aligned buffer markedly faster than into one that is not.
constexpr std::align_val_t kAlinhamentoBuffer{4096};

struct LiberaBuffer {
    void operator()(char* p) const { ::operator delete[](p, kAlinhamentoBuffer); }
};

/// A file descriptor, closed when it goes.
struct Descritor {
    explicit Descritor(int d) : fd(d) {}
    ~Descritor() {
        if (fd >= 0) ::close(fd);
    }
    Descritor(const Descritor&) = delete;
    Descritor& operator=(const Descritor&) = delete;
    const int fd;
};

}  // namespace

std::string ArquivosDados::operadorGet(std::int16_t xidOperador) {
    return procura("usuario.txt", xidOperador);
}

std::string ArquivosDados::produtoGet(std::int16_t xidProduto) {
    return procura("produto.txt", xidProduto);
}

// Kept on purpose: the record has lost its leading blanks, so a description
// that begins with blanks shifts every column (docs/kept-behaviour.md).
std::string ArquivosDados::produtoGetDescricao(std::string_view xstring) {
    return recorta(xstring, 0, 20);
}

std::string ArquivosDados::produtoGetValor(std::string_view xstring) {
    return recorta(xstring, 21, 8);
}

std::string ArquivosDados::produtoGetPesar(std::string_view xstring) {
    return recorta(xstring, 30, 1);
}

std::string ArquivosDados::procura(const char* nomeArquivo, std::int16_t codigo) {
    leituraFalhou_ = false;
    const std::filesystem::path caminho = diretorio_ / nomeArquivo;
    // Opening never waits (a named pipe with no writer would hold a blocking
    // open forever), and a terminal device by that name does not become the
    // program's controlling terminal.
    const Descritor arquivo(::open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (arquivo.fd < 0) return falha(caminho, errno);
    struct stat estado{};
    if (::fstat(arquivo.fd, &estado) != 0) return falha(caminho, errno);
    if (!S_ISREG(estado.st_mode)) {
        // A directory opens but holds no lines; a device or a pipe may never
        // end (/dev/zero) or wait for a writer.
        return falha(caminho, S_ISDIR(estado.st_mode) ? EISDIR : ENODEV);
    }
    // The file is read as long as it was when opened, so that one that grows
    // while it is read still ends the lookup; a small file gets a buffer of
    // its own size. The blocks are read straight into our own buffer.
    auto falta = static_cast<std::uint64_t>(std::max<off_t>(estado.st_size, 0));
    const auto tamanho =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(falta, 1, tamanhoBuffer_));
    const std::unique_ptr<char[], LiberaBuffer> buffer(
        static_cast<char*>(::operator new[](tamanho, kAlinhamentoBuffer)));

    Varredura varredura(codigo);
    while (falta > 0) {
        const auto pedidos = static_cast<std::size_t>(std::min<std::uint64_t>(falta, tamanho));
        const ssize_t lidos = ::read(arquivo.fd, buffer.get(), pedidos);
        if (lidos < 0 && errno == EINTR) continue;
        if (lidos < 0) return falha(caminho, errno);
        if (lidos == 0) break;  // cut short since it was opened
        varredura.alimenta(buffer.get(), static_cast<std::size_t>(lidos));
        falta -= static_cast<std::uint64_t>(lidos);
    }
    return varredura.termina();
}

std::string ArquivosDados::falha(const std::filesystem::path& caminho, int erro) {
    leituraFalhou_ = true;
    log_.anexaLog(entradaErroDe(kRotuloArquivo, codepage::utf8ParaCp1252(caminho.string()),
                                mensagens::motivoArquivo(erro)));
    return {};
}
