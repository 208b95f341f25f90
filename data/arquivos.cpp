#include "data/arquivos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "common/codepage.h"
#include "common/mensagens.h"
#include "common/numero.h"

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

/// Columns 1 to 5 hold the key.
constexpr std::size_t kLarguraChave = 5;
/// The result starts at column 7 (index 6).
constexpr std::size_t kInicioResto = 6;
/// A longer line is no record.
constexpr std::size_t kLinhaMaxima = ArquivosDados::kLinhaMaxima;

// Error entry appended to the log when a data file cannot be opened or read.
constexpr std::string_view kErroInicio = "\r\nERRO\r\nArquivo: ";
constexpr std::string_view kErroDescricao = "\r\nDescri\xE7\xE3o: ";  // "Descrição: "

/// Characters `inicio` (0-based) to `inicio + quantos` of `texto`, as far as
/// they lie inside it, blanks trimmed.
std::string recorta(std::string_view texto, std::size_t inicio, std::size_t quantos) {
    if (inicio >= texto.size()) return {};
    return std::string(numero::apara(texto.substr(inicio, quantos)));
}

/// Bytes loaded from memory into `w`, as a number with the first of them in
/// its lowest byte, so that the tests on it read the same on a processor of
/// either byte order: a carry or borrow runs from the lowest byte up.
std::uint64_t primeiroEmBaixo(std::uint64_t w) {
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t r = 0;
        for (int k = 0; k < 8; ++k, w >>= 8) r = (r << 8) | (w & 0xFF);
        w = r;
    }
    return w;
}

/// The eight bytes at `p`.
std::uint64_t palavra(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return primeiroEmBaixo(w);
}

constexpr std::uint64_t kUns = 0x0101010101010101;
constexpr std::uint64_t kAltos = 0x8080808080808080;
/// The bytes of a word that hold a key.
constexpr std::uint64_t kCinco = 0x000000FFFFFFFFFF;

/// Marks the bytes of `w` below 0x0E, as CR (0x0D) and LF (0x0A) are and
/// text otherwise seldom holds (a tab does): masked with kAltos, such a byte
/// has its high bit set, because b - 0x0E borrows and ~b keeps the bytes
/// below 0x80 only. A word with no such byte has no mark; in one with some,
/// the lowest mark is exact and those above it may be false (a borrow only
/// runs up from a byte already marked).
std::uint64_t abaixoDe0E(std::uint64_t w) { return (w - kUns * 0x0E) & ~w; }

/// First CR or LF in [p, fim), or `fim` when there is none. Eight bytes are
/// tested at a time for a byte below 0x0E, one test for both values; a byte
/// so found that is neither CR nor LF is passed over.
const char* procuraQuebra(const char* p, const char* fim) {
    while (fim - p >= 8) {
        const std::uint64_t marcas = abaixoDe0E(palavra(p)) & kAltos;
        if (marcas == 0) {
            p += 8;
            continue;
        }
        p += static_cast<unsigned>(std::countr_zero(marcas)) / 8;
        if (*p == kCR || *p == kLF) return p;
        ++p;
    }
    while (p < fim && *p != kCR && *p != kLF) ++p;
    return p;
}

/// Whether the line that starts at `p`, in a block that ends at `fim`, is `n`
/// (eight or more) characters long, as the line before it: no byte below
/// 0x0E before p[n], and p[n] is CR or LF. The words tested depend on `p`
/// and `n` only, not on one another, so they are read side by side; the last
/// one ends at p[n - 1] and may overlap the one before.
bool mesmoComprimento(const char* p, std::size_t n, const char* fim) {
    if (n < 8 || static_cast<std::size_t>(fim - p) <= n) return false;
    std::uint64_t marcas = abaixoDe0E(palavra(p + n - 8));
    std::size_t k = 0;
    for (; k + 16 < n; k += 16) {
        marcas |= abaixoDe0E(palavra(p + k)) | abaixoDe0E(palavra(p + k + 8));
    }
    if (k + 8 < n) marcas |= abaixoDe0E(palavra(p + k));
    return (marcas & kAltos) == 0 && (p[n] == kCR || p[n] == kLF);
}

/// Scans the lines of a file, fed in blocks of any size, and keeps the rest
/// (columns 7 on) of the last line whose key equals the code. Lines end at
/// CR LF, at a lone CR or at a lone LF; a CR LF split between two blocks is
/// still one line end. A line that lies whole inside a block is read in
/// place; only a line that crosses blocks is gathered piece by piece, and
/// only up to `kLinhaMaxima` characters: a longer line matches no code.
class Varredura {
public:
    explicit Varredura(std::int16_t codigo) : codigo_(codigo) {
        // The five digits that are the only all-digit key of this code, first
        // digit in the lowest byte, as `palavra` reads them. A negative code
        // keeps a pattern with bytes above the fifth set, which no key equals.
        if (codigo >= 0) {
            padrao_ = 0;
            int v = codigo;
            for (std::size_t k = 0; k < kLarguraChave; ++k) {
                padrao_ = (padrao_ << 8) | static_cast<unsigned char>('0' + v % 10);
                v /= 10;
            }
        }
    }

    void alimenta(const char* dados, std::size_t tamanho) {
        if (tamanho == 0) return;
        const char* const fim = dados + tamanho;
        const char* p = dados;              // start of the current line
        if (depoisDeCR_ && *p == kLF) ++p;  // second half of a CR LF
        depoisDeCR_ = false;
        const char* const q = procuraQuebra(p, fim);
        if (q != fim) {
            const auto n = static_cast<std::size_t>(q - p);
            if (colunas_ > 0) {
                // The line that the previous block began ends here.
                trecho(p, n);
                fechaLinha();
            } else {
                linhaInteira(p, n);
            }
            p = linhasInteiras(seguinte(q, fim), n, fim);
        }
        // The line goes on in the next block.
        trecho(p, static_cast<std::size_t>(fim - p));
    }

    /// End of the file: a last line without a line end still counts; a file
    /// that ends with a line end has no empty line after it.
    std::string termina() {
        if (colunas_ > 0) fechaLinha();
        return std::move(resultado_);
    }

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
    const char* linhasInteiras(const char* p, std::size_t n, const char* fim) {
        for (;;) {
            while (mesmoComprimento(p, n, fim)) {
                if (!outroCodigo(p, n, fim)) linhaInteira(p, n);
                p = seguinte(p + n, fim);
            }
            std::size_t anterior = 0;
            do {
                const char* const q = procuraQuebra(p, fim);
                if (q == fim) return p;
                anterior = n;
                n = static_cast<std::size_t>(q - p);
                if (!outroCodigo(p, n, fim)) linhaInteira(p, n);
                p = seguinte(q, fim);
            } while (n != anterior);
        }
    }

    /// Start of the line after the line end at `q`: after it, or after the LF
    /// of a CR LF, which may also be the first byte of the next block.
    const char* seguinte(const char* q, const char* fim) {
        const char* const p = q + 1;
        if (*q != kCR) return p;
        if (p == fim) {
            depoisDeCR_ = true;
            return p;
        }
        return *p == kLF ? p + 1 : p;
    }

    /// Whether the line of `n` characters at `p`, in the block that ends at
    /// `fim`, has another code's key. Five digits in a row, the key of nearly
    /// every line, are a key whose value is the number they write, so they
    /// match exactly when they are the code's five digits: the other ones are
    /// told by one test, where the block holds the word. Any other line is
    /// for `linhaInteira` to read.
    bool outroCodigo(const char* p, std::size_t n, const char* fim) const {
        if (n < kLarguraChave || fim - p < 8) return false;
        const std::uint64_t w = palavra(p) & kCinco;
        // No high bit in w, w + 0x46.. (bytes above '9') or w - 0x30.. (bytes
        // below '0'): all five bytes are digits. A carry or borrow between
        // bytes only starts at a byte that is already marked.
        const std::uint64_t fora =
            (w | (w + ((kUns * 0x46) & kCinco)) | (w - ((kUns * 0x30) & kCinco))) & kAltos & kCinco;
        return (fora | static_cast<std::uint64_t>(w == padrao_)) == 0;
    }

    /// Whether the key read from the first (at most five) characters of a line
    /// equals the code. The key is the leading-number value of them, blanks
    /// trimmed. Digits with blanks around them are read here directly;
    /// anything else goes through the general reader.
    bool casa(const char* colunas, std::size_t n) const {
        std::size_t i = 0;
        while (i < n && colunas[i] == ' ') ++i;
        while (n > i && colunas[n - 1] == ' ') --n;
        int v = 0;
        for (std::size_t k = i; k < n; ++k) {
            const unsigned d = static_cast<unsigned char>(colunas[k]) - unsigned{'0'};
            if (d > 9) {
                return numero::valor(std::string_view(colunas + i, n - i)) ==
                       static_cast<double>(codigo_);
            }
            v = v * 10 + static_cast<int>(d);
        }
        return v == codigo_;
    }

    /// A line of `n` characters at `p` that lies whole in a block.
    void linhaInteira(const char* p, std::size_t n) {
        if (n > kLinhaMaxima || !casa(p, std::min(n, kLarguraChave))) return;
        if (n > kInicioResto) {
            resultado_.assign(numero::apara(std::string_view(p + kInicioResto, n - kInicioResto)));
        } else {
            resultado_.clear();
        }
    }

    /// A piece of a line that crosses blocks, without line end.
    void trecho(const char* p, std::size_t n) {
        if (n == 0) return;
        if (colunas_ < kLarguraChave) {
            const std::size_t falta = kLarguraChave - colunas_;
            const std::size_t copia = n < falta ? n : falta;
            std::memcpy(chave_ + colunas_, p, copia);
            if (colunas_ + copia == kLarguraChave) decide(kLarguraChave);
        }
        if (colunas_ + n > kLinhaMaxima) {
            // Too long to be a record: nothing more of it is kept.
            estado_ = Estado::naoCasa;
            std::string().swap(resto_);
        } else if (estado_ == Estado::casa && colunas_ + n > kInicioResto) {
            const std::size_t pula = colunas_ < kInicioResto ? kInicioResto - colunas_ : 0;
            resto_.append(p + pula, n - pula);
        }
        colunas_ += n;
    }

    void decide(std::size_t tamanhoChave) {
        estado_ = casa(chave_, tamanhoChave) ? Estado::casa : Estado::naoCasa;
    }

    /// Line end after a line gathered with `trecho`.
    void fechaLinha() {
        if (estado_ == Estado::indefinido) decide(colunas_);  // shorter than the key
        if (estado_ == Estado::casa) resultado_.assign(numero::apara(resto_));
        resto_.clear();
        colunas_ = 0;
        estado_ = Estado::indefinido;
    }

    enum class Estado : std::uint8_t { indefinido, casa, naoCasa };

    const int codigo_;
    std::uint64_t padrao_ = ~std::uint64_t{0};  // the code's five digits, as `palavra` reads them
    char chave_[kLarguraChave] = {};
    std::size_t colunas_ = 0;  // characters of the gathered line so far
    Estado estado_ = Estado::indefinido;
    std::string resto_;      // columns 7 on of the gathered line, while it matches
    std::string resultado_;  // rest of the last matching line, trimmed
    bool depoisDeCR_ = false;
};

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
    std::string entrada(kErroInicio);
    entrada += codepage::utf8ParaCp1252(caminho.string());
    entrada += kErroDescricao;
    entrada += mensagens::motivoArquivo(erro);
    log_.anexaLog(entrada);
    return {};
}
