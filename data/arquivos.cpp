#include "data/arquivos.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// A 32-byte version of the line-end masks, chosen at run time, where the
// compiler can build it for a processor it does not assume.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PDV_ARQUIVOS_AVX2 1
#include <immintrin.h>
#endif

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

/// The line ends among the 64 bytes at `p` after which a line starts: an LF,
/// or a CR that no LF follows. Bit k stands for p[k]; p[64] is read too, to
/// tell a CR LF split at the end. Comparing each byte and its successor as
/// vectors leaves one mask to extract per vector.
#if defined(__SSE2__)
std::uint64_t finsSse2(const char* p) {
    const __m128i cr = _mm_set1_epi8(kCR);
    const __m128i lf = _mm_set1_epi8(kLF);
    std::uint64_t fins = 0;
    for (std::ptrdiff_t k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i seguinte = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + 1));
        const __m128i f =
            _mm_or_si128(_mm_cmpeq_epi8(v, lf),
                         _mm_andnot_si128(_mm_cmpeq_epi8(seguinte, lf), _mm_cmpeq_epi8(v, cr)));
        fins |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(f)))
                << (16 * k);
    }
    return fins;
}
#else
std::uint64_t finsPortavel(const char* p) {
    std::uint64_t fins = 0;
    for (int k = 0; k < 64; ++k) {
        const bool fim = p[k] == kLF || (p[k] == kCR && p[k + 1] != kLF);
        fins |= static_cast<std::uint64_t>(fim) << k;
    }
    return fins;
}
#endif

#if defined(PDV_ARQUIVOS_AVX2)
/// The same with 32-byte vectors, for processors that have them: half the
/// instructions per byte.
[[gnu::target("avx2")]] std::uint64_t finsAvx2(const char* p) {
    const __m256i cr = _mm256_set1_epi8(kCR);
    const __m256i lf = _mm256_set1_epi8(kLF);
    std::uint64_t fins = 0;
    for (std::ptrdiff_t k = 0; k < 2; ++k) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
        const __m256i seguinte =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k + 1));
        const __m256i f = _mm256_or_si256(
            _mm256_cmpeq_epi8(v, lf),
            _mm256_andnot_si256(_mm256_cmpeq_epi8(seguinte, lf), _mm256_cmpeq_epi8(v, cr)));
        fins |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(f)))
                << (32 * k);
    }
    return fins;
}
#endif

/// Scans the lines of a file, fed in blocks of any size, and keeps the rest
/// (columns 7 on) of the last line whose key equals the code. Lines end at
/// CR LF, at a lone CR or at a lone LF; a CR LF split between two blocks is
/// still one line end. A line that lies whole inside a block is read in
/// place; only a line that crosses blocks is gathered piece by piece.
class Varredura {
public:
    Varredura(std::int16_t codigo, bool vetores32) : codigo_(codigo), vetores32_(vetores32) {
        // The five digits that are the only all-digit key of this code.
        temPadrao_ = codigo >= 0;
        if (temPadrao_) {
            int v = codigo;
            for (std::size_t k = kLarguraChave; k-- > 0;) {
                padrao_[k] = static_cast<char>('0' + v % 10);
                v /= 10;
            }
            std::memcpy(&padraoPalavra_, padrao_, kLarguraChave);
        }
    }

    void alimenta(const char* dados, std::size_t tamanho) {
        if (tamanho == 0) return;
        fim_ = dados + tamanho;
        inicio_ = dados;
        if (depoisDeCR_ && *dados == kLF) ++inicio_;  // second half of a CR LF
        depoisDeCR_ = false;
        // The first line may go on from the previous block.
        const char* q = procuraQuebra(inicio_, fim_);
        if (q == fim_) {
            trecho(inicio_, static_cast<std::size_t>(fim_ - inicio_));
            return;
        }
        quebra(q);
        inicio_ = rapida(inicio_);
        // The tail one line end at a time, from the start of the line that the
        // fast stage ended in (a line seen twice decides the same way twice).
        for (q = procuraQuebra(inicio_, fim_); q != fim_; q = procuraQuebra(inicio_, fim_)) {
            quebra(q);
        }
        // The line goes on in the next block.
        trecho(inicio_, static_cast<std::size_t>(fim_ - inicio_));
    }

    /// End of the file: a last line without a line end still counts; a file
    /// that ends with a line end has no empty line after it.
    std::string termina() {
        if (colunas_ > 0) fechaLinha();
        return std::move(resultado_);
    }

private:
    /// The CR or LF at `q` ends the line that starts at `inicio_`; the next
    /// line starts after it, or after the LF of a CR LF.
    void quebra(const char* q) {
        const auto n = static_cast<std::size_t>(q - inicio_);
        if (colunas_ == 0) {
            linhaInteira(inicio_, n);
        } else {
            trecho(inicio_, n);
            fechaLinha();
        }
        inicio_ = q + 1;
        if (*q == kCR) {
            if (inicio_ == fim_) {
                depoisDeCR_ = true;  // the LF, if any, starts the next block
            } else if (*inicio_ == kLF) {
                ++inicio_;
            }
        }
    }

    /// Bytes the fast stage needs past a 64-byte chunk: the byte after it, to
    /// tell a CR LF, and the eight-byte key of a line that starts at its end.
    static constexpr std::ptrdiff_t kAlemDoPedaco = 8;

    /// Reads the whole lines from `p`, a line start, while 64 bytes and a few
    /// more are left in the block, and returns the start of the line it ended
    /// in. The line starts of each 64 bytes come as a bit mask, so the start of
    /// every line is known without a branch per byte; a line whose key is five
    /// digits other than the code's is passed over by one test.
    const char* rapida(const char* p) {
#if defined(PDV_ARQUIVOS_AVX2)
        if (vetores32_) return rapidaAvx2(p);
#endif
#if defined(__SSE2__)
        return rapidaCom<finsSse2>(p);
#else
        return rapidaCom<finsPortavel>(p);
#endif
    }

#if defined(PDV_ARQUIVOS_AVX2)
    [[gnu::target("avx2")]] const char* rapidaAvx2(const char* p) { return rapidaCom<finsAvx2>(p); }
#endif

    template <std::uint64_t (*Fins)(const char*)>
    [[gnu::always_inline]] const char* rapidaCom(const char* p) {
        const char* pedacoComInicio = p;  // the last 64 bytes in which a line starts
        std::uint64_t iniciosDele = 1;
        std::uint64_t vemInicio = 1;  // p itself starts a line
        const std::uint64_t padrao = padraoPalavra_;
        const char* const fim = fim_;
        for (; fim - p >= 64 + kAlemDoPedaco; p += 64) {
            const std::uint64_t fins = Fins(p);
            std::uint64_t inicios = (fins << 1) | vemInicio;
            vemInicio = fins >> 63;
            if (inicios == 0) continue;
            pedacoComInicio = p;
            iniciosDele = inicios;
            for (; inicios != 0; inicios &= inicios - 1) {
                const char* const linha = p + std::countr_zero(inicios);
                std::uint64_t w;
                std::memcpy(&w, linha, sizeof w);
                if (outroCodigo(w, padrao)) continue;
                const char* const fimLinha = procuraQuebra(linha, fim);
                if (fimLinha == fim) return linha;  // it goes on in the next block
                linhaInteira(linha, static_cast<std::size_t>(fimLinha - linha));
            }
        }
        return pedacoComInicio + 63 - std::countl_zero(iniciosDele);
    }

    /// Whether the first five bytes of `w` (little-endian) are five digits that
    /// are not `padrao`, the code's: such a key is the number they write,
    /// another code. A negative code has a zero pattern, which no five digits
    /// equal. It is one test, as it runs for nearly every line.
    static bool outroCodigo(std::uint64_t w, std::uint64_t padrao) {
        if constexpr (std::endian::native != std::endian::little) return false;
        constexpr std::uint64_t kCinco = 0x000000FFFFFFFFFF;
        constexpr std::uint64_t kAltos = 0x0000008080808080;
        // No high bit in w, w + 0x46.. (bytes above '9') or w - 0x30.. (bytes
        // below '0'): all five bytes are digits. A carry or borrow between
        // bytes only starts at a byte that is already marked.
        const std::uint64_t fora = (w | (w + 0x4646464646U) | (w - 0x3030303030U)) & kAltos;
        const auto igual = static_cast<std::uint64_t>(((w ^ padrao) & kCinco) == 0);
        return (fora | igual) == 0;
    }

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

    /// Five digits in a row are a key whose value is the number they write,
    /// so they match exactly when they are the code's five digits.
    bool casaCinco(const char* p) const {
        if (temPadrao_ && std::memcmp(p, padrao_, kLarguraChave) == 0) return true;
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        // No high bit in w, w + 0x46.. (bytes above '9') or w - 0x30.. (bytes
        // below '0'): all four bytes are digits. A carry or borrow between
        // bytes only starts at a byte that is already marked.
        const std::uint32_t fora = (w | (w + 0x46464646U) | (w - 0x30303030U)) & 0x80808080U;
        const unsigned quinto = static_cast<unsigned char>(p[4]) - unsigned{'0'};
        if (fora == 0 && quinto <= 9) return false;
        return casa(p, kLarguraChave);
    }

    void linhaInteira(const char* p, std::size_t n) {
        if (!(n >= kLarguraChave ? casaCinco(p) : casa(p, n))) return;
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

    enum class Estado : std::uint8_t { indefinido, casa, naoCasa };

    const int codigo_;
    [[maybe_unused]] const bool vetores32_;
    char padrao_[kLarguraChave] = {};
    bool temPadrao_ = false;
    std::uint64_t padraoPalavra_ = 0;  // padrao_ as the low bytes of a little-endian word
    const char* inicio_ = nullptr;     // start of the current line in the block being fed
    const char* fim_ = nullptr;        // end of the block being fed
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

bool ArquivosDados::vetores32() {
#if defined(PDV_ARQUIVOS_AVX2)
    static const bool tem = __builtin_cpu_supports("avx2");
    return tem;
#else
    return false;
#endif
}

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

    Varredura varredura(codigo, vetores32_);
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
