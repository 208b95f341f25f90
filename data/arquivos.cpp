#include "data/arquivos.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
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

// Error entry appended to the log when a data file cannot be opened or read.
constexpr std::string_view kErroInicio = "\r\nERRO\r\nArquivo: ";
constexpr std::string_view kErroDescricao = "\r\nDescri\xE7\xE3o: ";  // "Descrição: "

/// Characters `inicio` (0-based) to `inicio + quantos` of `texto`, as far as
/// they lie inside it, blanks trimmed.
std::string recorta(std::string_view texto, std::size_t inicio, std::size_t quantos) {
    if (inicio >= texto.size()) return {};
    return std::string(numero::apara(texto.substr(inicio, quantos)));
}

/// First CR or LF in [p, fim), or `fim` when there is none. Eight bytes are
/// tested at a time: a byte equal to c turns into a zero byte of w ^ c, and
/// (x - 0x01..) & ~x & 0x80.. marks the lowest zero byte of x exactly (a
/// borrow can mark only bytes above a real zero byte).
const char* procuraQuebra(const char* p, const char* fim) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kUns = 0x0101010101010101;
        constexpr std::uint64_t kAltos = 0x8080808080808080;
        while (fim - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, sizeof w);
            const std::uint64_t cr = w ^ (kUns * static_cast<unsigned char>(kCR));
            const std::uint64_t lf = w ^ (kUns * static_cast<unsigned char>(kLF));
            const std::uint64_t marcas = (((cr - kUns) & ~cr) | ((lf - kUns) & ~lf)) & kAltos;
            if (marcas) return p + std::countr_zero(marcas) / 8;
            p += sizeof w;
        }
    }
    while (p < fim && *p != kCR && *p != kLF) ++p;
    return p;
}

/// Scans the lines of a file, fed in blocks of any size, and keeps the rest
/// (columns 7 on) of the last line whose key equals the code. Lines end at
/// CR LF, at a lone CR or at a lone LF; a CR LF split between two blocks is
/// still one line end. A line that lies whole inside a block is read in
/// place; only a line that crosses blocks is gathered piece by piece.
class Varredura {
public:
    explicit Varredura(std::int16_t codigo) : codigo_(codigo) {}

    void alimenta(const char* dados, std::size_t tamanho) {
        const char* p = dados;
        const char* const fim = dados + tamanho;
        if (p == fim) return;
        if (depoisDeCR_ && *p == kLF) ++p;  // second half of a CR LF
        depoisDeCR_ = false;
        while (p < fim) {
            const char* const quebra = procuraQuebra(p, fim);
            const auto n = static_cast<std::size_t>(quebra - p);
            if (quebra == fim) {
                trecho(p, n);  // the line goes on in the next block
                return;
            }
            if (colunas_ == 0) {
                linhaInteira(p, n);
            } else {
                trecho(p, n);
                fechaLinha();
            }
            p = quebra + 1;
            if (*quebra == kCR) {
                if (p == fim) {
                    depoisDeCR_ = true;
                    return;
                }
                if (*p == kLF) ++p;
            }
        }
    }

    /// End of the file: a last line without a line end still counts; a file
    /// that ends with a line end has no empty line after it.
    std::string termina() {
        if (colunas_ > 0) fechaLinha();
        return std::move(resultado_);
    }

private:
    /// Whether the key read from the first (at most five) characters of a line
    /// equals the code. The key is the leading-number value of them, blanks
    /// trimmed. Digits with blanks around them, the form of nearly every line,
    /// are read here directly; anything else goes through the general reader.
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

    void linhaInteira(const char* p, std::size_t n) {
        if (!casa(p, n < kLarguraChave ? n : kLarguraChave)) return;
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
        if (estado_ == Estado::casa && colunas_ + n > kInicioResto) {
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

    enum class Estado { indefinido, casa, naoCasa };

    const int codigo_;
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

struct FechaArquivo {
    void operator()(std::FILE* f) const { std::fclose(f); }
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
    const std::filesystem::path caminho = diretorio_ / nomeArquivo;
    errno = 0;
    std::unique_ptr<std::FILE, FechaArquivo> arquivo(std::fopen(caminho.c_str(), "rb"));
    if (!arquivo) {
        registraErro(caminho, errno);
        return {};
    }
    // The blocks are large and read straight into our own buffer.
    std::setvbuf(arquivo.get(), nullptr, _IONBF, 0);
    const std::unique_ptr<char[], LiberaBuffer> buffer(
        static_cast<char*>(::operator new[](tamanhoBuffer_, kAlinhamentoBuffer)));

    Varredura varredura(codigo);
    for (;;) {
        const std::size_t lidos = std::fread(buffer.get(), 1, tamanhoBuffer_, arquivo.get());
        if (lidos < tamanhoBuffer_ && std::ferror(arquivo.get())) {
            // For example a directory by that name: it opens but cannot be read.
            registraErro(caminho, errno);
            return {};
        }
        varredura.alimenta(buffer.get(), lidos);
        if (lidos < tamanhoBuffer_) break;  // end of the file
    }
    return varredura.termina();
}

void ArquivosDados::registraErro(const std::filesystem::path& caminho, int erro) {
    std::string entrada(kErroInicio);
    entrada += codepage::utf8ParaCp1252(caminho.string());
    entrada += kErroDescricao;
    entrada += mensagens::motivoArquivo(erro);
    log_.anexaLog(entrada);
}
