// The file lookups with any file contents, line ends and codes, and any read
// buffer size, against a small reference: the whole file (a UTF-8 byte-order
// mark at its start dropped) split into lines, the last line of at most 4096
// bytes whose key (columns 1 to 5, blanks trimmed) has the code as its
// leading-number value gives columns 7 on, blanks trimmed, control characters
// as "?"; in a file that is valid UTF-8 with a multi-byte sequence the
// columns count characters and the result is its Windows-1252 form. And the
// columns of a product record.
//
// Input: a byte that picks how the code is chosen and whether the file gets
// a run of filler that makes a line about 4096 characters long, two bytes of
// code or line number, a byte of buffer size, then the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "common/numero.h"
#include "data/arquivos.h"
#include "eventos.h"

namespace {

struct LogMudo : LogJanela {
    std::vector<std::string> anexos;
    void anexaLog(std::string_view texto) override { anexos.emplace_back(texto); }
};

void falha(const char* oque) {
    std::fprintf(stderr, "arquivos_fuzz: %s\n", oque);
    std::abort();
}

std::filesystem::path diretorio;

std::string apara(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

/// The lines of a file: CR LF, a lone CR and a lone LF each end one; a last
/// line without an end counts, an end at the very end adds no empty line.
std::vector<std::string_view> linhas(std::string_view arquivo) {
    std::vector<std::string_view> v;
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < arquivo.size(); ++i) {
        if (arquivo[i] != '\r' && arquivo[i] != '\n') continue;
        v.push_back(arquivo.substr(inicio, i - inicio));
        if (arquivo[i] == '\r' && i + 1 < arquivo.size() && arquivo[i + 1] == '\n') ++i;
        inicio = i + 1;
    }
    if (inicio < arquivo.size()) v.push_back(arquivo.substr(inicio));
    return v;
}

double chave(std::string_view linha) { return numero::valor(apara(linha.substr(0, 5))); }

/// Whether `s` is valid UTF-8 with a multi-byte sequence, decoding each
/// character: no overlong form, surrogate or code point above U+10FFFF.
bool ehUtf8(std::string_view s) {
    bool multibyte = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        if (n == 0 || b >= 0xF8 || i + n > s.size()) return false;
        std::uint32_t c = b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            c = (c << 6) | (d & 0x3F);
        }
        const std::uint32_t menor[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < menor[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        multibyte = true;
        i += n;
    }
    return multibyte;
}

std::string referencia(std::string_view arquivo, std::int16_t codigo) {
    if (arquivo.starts_with("\xEF\xBB\xBF")) arquivo.remove_prefix(3);
    const bool utf8 = ehUtf8(arquivo);
    std::string resultado;
    for (std::string_view linha : linhas(arquivo)) {
        if (linha.size() > 4096 || chave(linha) != codigo) continue;
        std::size_t inicio = 6;
        if (utf8) {
            // Past six characters: lead bytes counted.
            std::size_t caracteres = 0;
            for (inicio = 0; inicio < linha.size(); ++inicio) {
                if ((static_cast<unsigned char>(linha[inicio]) & 0xC0) == 0x80) continue;
                if (caracteres++ == 6) break;
            }
        }
        const std::string resto = inicio < linha.size() ? std::string(linha.substr(inicio)) : "";
        resultado = apara(utf8 ? codepage::utf8ParaCp1252(resto) : resto);
        for (char& c : resultado) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        }
    }
    return resultado;
}

/// 1-based positions `de` to `ate` of a record, as far as they lie in it.
std::string colunas(std::string_view s, std::size_t de, std::size_t ate) {
    if (s.size() < de) return {};
    return apara(s.substr(de - 1, ate - de + 1));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    diretorio = eventos::diretorioTemporario("arquivos_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho < 4) return 0;
    std::string arquivo(reinterpret_cast<const char*>(dados + 4), tamanho - 4);
    if ((dados[0] & 2) != 0) {
        // 4084 to 4099 filler bytes after column 6 of the first line: lines
        // on either side of the longest a record may be.
        arquivo.insert(std::min<std::size_t>(arquivo.size(), 6), 4084 + ((dados[0] >> 2) & 15),
                       '.');
    }
    const std::vector<std::string_view> todas = linhas(arquivo);

    // A code taken from the key of a line finds something far more often.
    std::int16_t codigo = 0;
    const unsigned n = dados[1] | (dados[2] << 8);
    if ((dados[0] & 1) == 0 && !todas.empty()) {
        codigo = numero::paraInt16(chave(todas[n % todas.size()]));
    } else {
        codigo = static_cast<std::int16_t>(n);
    }
    for (const char* nome : {"usuario.txt", "produto.txt"}) {
        std::ofstream(diretorio / nome, std::ios::binary | std::ios::trunc)
            .write(arquivo.data(), static_cast<std::streamsize>(arquivo.size()));
    }

    const std::string esperado = referencia(arquivo, codigo);
    LogMudo log;
    ArquivosDados arquivos(diretorio, log);
    if (arquivos.produtoGet(codigo) != esperado) falha("produtoGet differs from the reference");
    // Small buffers: lines, keys and CR LF pairs cross the ends of the reads
    // (a few dozen reads at most: each is a system call).
    const std::size_t buffer = std::max<std::size_t>(dados[3] % 64 + 1, arquivo.size() / 32);
    arquivos.defineTamanhoBuffer(buffer);
    if (arquivos.operadorGet(codigo) != esperado) {
        falha("operadorGet with a small buffer differs from the reference");
    }
    if (arquivo.size() <= 64) {
        arquivos.defineTamanhoBuffer(1);
        if (arquivos.produtoGet(codigo) != esperado) {
            falha("produtoGet a byte at a time differs from the reference");
        }
    }
    if (!log.anexos.empty()) falha("a lookup in a readable file wrote to the log");

    if (ArquivosDados::produtoGetDescricao(esperado) != colunas(esperado, 1, 20) ||
        ArquivosDados::produtoGetValor(esperado) != colunas(esperado, 22, 29) ||
        ArquivosDados::produtoGetPesar(esperado) != colunas(esperado, 31, 31)) {
        falha("the columns of the record differ");
    }
    // The columns of any text, not only of a record found.
    if (ArquivosDados::produtoGetDescricao(arquivo) != colunas(arquivo, 1, 20) ||
        ArquivosDados::produtoGetValor(arquivo) != colunas(arquivo, 22, 29) ||
        ArquivosDados::produtoGetPesar(arquivo) != colunas(arquivo, 31, 31)) {
        falha("the columns of a text differ");
    }
    return 0;
}
