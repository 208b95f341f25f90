#include "data/arquivos.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/codepage.h"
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

/// Key of a line from its first (at most five) characters: the leading-number
/// value of them, blanks trimmed. The common case, plain digits, is read here
/// directly; anything else goes through the general reader.
double valorChave(std::string_view colunas) {
    const std::string_view chave = numero::apara(colunas);
    double v = 0;
    for (char c : chave) {
        if (c < '0' || c > '9') return numero::valor(chave);
        v = v * 10 + (c - '0');
    }
    return v;
}

/// Characters `inicio` (0-based) to `inicio + quantos` of `texto`, as far as
/// they lie inside it, blanks trimmed.
std::string recorta(std::string_view texto, std::size_t inicio, std::size_t quantos) {
    if (inicio >= texto.size()) return {};
    return std::string(numero::apara(texto.substr(inicio, quantos)));
}

/// Scans the lines of a file, fed in blocks of any size, and keeps the rest
/// (columns 7 on) of the last line whose key equals the code. Lines end at
/// CR LF, at a lone CR or at a lone LF; a CR LF split between two blocks is
/// still one line end.
class Varredura {
public:
    explicit Varredura(std::int16_t codigo) : codigo_(static_cast<double>(codigo)) {}

    void alimenta(const char* dados, std::size_t tamanho) {
        const char* p = dados;
        const char* const fim = dados + tamanho;
        if (p == fim) return;
        if (depoisDeCR_ && *p == kLF) ++p;  // second half of a CR LF
        depoisDeCR_ = false;
        // Next CR and next LF in this block, each found once and reused
        // until the scan passes it.
        const char* proximoCR = procura(p, fim, kCR);
        const char* proximoLF = procura(p, fim, kLF);
        while (p < fim) {
            if (proximoCR < p) proximoCR = procura(p, fim, kCR);
            if (proximoLF < p) proximoLF = procura(p, fim, kLF);
            const char* quebra = proximoCR < proximoLF ? proximoCR : proximoLF;
            trecho(p, static_cast<std::size_t>(quebra - p));
            if (quebra == fim) return;  // the line goes on in the next block
            fechaLinha();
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
    enum class Estado { indefinido, casa, naoCasa };

    static const char* procura(const char* p, const char* fim, char c) {
        const void* achado = std::memchr(p, c, static_cast<std::size_t>(fim - p));
        return achado ? static_cast<const char*>(achado) : fim;
    }

    /// A piece of the current line, without line end.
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
        estado_ = valorChave(std::string_view(chave_, tamanhoChave)) == codigo_ ? Estado::casa
                                                                              : Estado::naoCasa;
    }

    void fechaLinha() {
        if (estado_ == Estado::indefinido) decide(colunas_);  // shorter than the key
        if (estado_ == Estado::casa) resultado_.assign(numero::apara(resto_));
        resto_.clear();
        colunas_ = 0;
        estado_ = Estado::indefinido;
    }

    const double codigo_;
    char chave_[kLarguraChave] = {};
    std::size_t colunas_ = 0;  // characters of the current line so far
    Estado estado_ = Estado::indefinido;
    std::string resto_;      // columns 7 on of the current line, while it matches
    std::string resultado_;  // rest of the last matching line, trimmed
    bool depoisDeCR_ = false;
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
    const std::unique_ptr<char[]> buffer(new char[tamanhoBuffer_]);

    Varredura varredura(codigo);
    for (;;) {
        const std::size_t lidos = std::fread(buffer.get(), 1, tamanhoBuffer_, arquivo.get());
        varredura.alimenta(buffer.get(), lidos);
        if (lidos < tamanhoBuffer_) break;
    }
    if (std::ferror(arquivo.get())) {  // for example a directory by that name
        registraErro(caminho, errno);
        return {};
    }
    return varredura.termina();
}

void ArquivosDados::registraErro(const std::filesystem::path& caminho, int erro) {
    std::string entrada(kErroInicio);
    entrada += codepage::utf8ParaCp1252(caminho.string());
    entrada += kErroDescricao;
    entrada += std::strerror(erro);
    janela_.anexaLog(entrada);
}
