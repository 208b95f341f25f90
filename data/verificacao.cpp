/*
 * Checks a product or user file and gathers its problems, by line number, in a Verificacao. The
 * file is read twice in blocks: the first pass settles the encoding of the whole file, the second
 * cuts the bytes into lines and checks them. A finished line passes the length check, then the
 * encoding step, then the column rules, and each problem goes through one function that counts it
 * and keeps its text while there is room. The closing call must follow the last block, since it
 * ends a line left open and reports what concerns the whole file.
 */
#include "data/verificacao.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "common/numero.h"
#include "data/leitura.h"
#include "data/varredura.h"

namespace {

/// Bytes read at a time.
constexpr std::size_t kBloco = std::size_t{64} * 1024;
/// Codes a terminal can type: 0 to 9999.
constexpr int kCodigos = 10'000;

// The columns of the product file (1-based).
constexpr std::size_t kColunaDescricao = 7;
constexpr std::size_t kColunaPreco = 28;
constexpr std::size_t kFimPreco = 35;
constexpr std::size_t kColunaPesar = 37;

std::string num(std::size_t n) { return std::to_string(n); }

/// The bytes Windows-1252 leaves undefined: no text in it holds them.
bool indefinidoEm1252(unsigned char b) {
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

/// Reads the file in blocks for `f`; the system's error number, or 0.
template <typename F>
int leBlocos(const ArquivoLeitura& arquivo, F&& f) {
    std::string buffer(kBloco, '\0');
    // The size taken at opening bounds the reading: bytes appended later are left out, and a file
    // that has shrunk ends the loop at the first read of 0 bytes.
    std::uint64_t falta = arquivo.tamanho();
    std::uint64_t posicao = 0;
    while (falta > 0) {
        // A file of 150000 bytes is asked for as 65536, 65536 and 18928 bytes; a read that returns
        // less only moves the position by what came.
        const auto pedidos = static_cast<std::size_t>(falta < kBloco ? falta : kBloco);
        // Reading at an explicit position leaves the descriptor's own offset alone, so a second
        // pass over the same file starts at 0 with no rewind.
        const ssize_t lidos =
            ::pread(arquivo.fd(), buffer.data(), pedidos, static_cast<off_t>(posicao));
        // A signal interrupted the read before any byte came; the same position is asked for
        // again.
        if (lidos < 0 && errno == EINTR) continue;
        if (lidos < 0) return errno;
        if (lidos == 0) break;
        f(buffer.data(), static_cast<std::size_t>(lidos));
        falta -= static_cast<std::uint64_t>(lidos);
        posicao += static_cast<std::uint64_t>(lidos);
    }
    return 0;
}

/// Checks line after line, the text of each in Windows-1252.
class Verificador {
public:
    // Problems are written straight into `v`, which must outlive this object.
    Verificador(TipoArquivo tipo, Codificacao codificacao, Verificacao& v)
        : tipo_(tipo), codificacao_(codificacao), v_(v) {
        primeiraLinha_.fill(0);
    }

    void alimenta(const char* p, std::size_t n) {
        const char* const fim = p + n;
        while (p < fim) {
            // The LF of a CR LF is skipped here and not where the CR is found, because it may be
            // the first byte of the next block. Without this, each CR LF would count as two lines
            // and shift the line numbers.
            if (depoisDeCR_) {
                depoisDeCR_ = false;
                if (*p == '\n') {
                    ++p;
                    continue;
                }
            }
            const char* q = p;
            while (q < fim && *q != '\r' && *q != '\n') ++q;
            const auto pedaco = static_cast<std::size_t>(q - p);
            // Counts the full length even when `linha_` stops growing, so it also tells whether a
            // line is still open at the end of the file.
            colunasBytes_ += pedaco;
            // Kept up to one byte past the longest record, to tell it is longer.
            const std::size_t cabe =
                Varredura::kLinhaMaxima + 1 - std::min(linha_.size(), Varredura::kLinhaMaxima + 1);
            // With 4000 bytes kept, 97 more fit, up to 4097; once full, 0 fit. The std::min keeps
            // the unsigned subtraction from wrapping, and a huge line cannot fill the memory.
            linha_.append(p, std::min(pedaco, cabe));
            p = q;
            // The line goes on in the next block: what was gathered stays in `linha_` until its
            // end is met.
            if (p == fim) break;
            depoisDeCR_ = *p == '\r';
            ++p;
            fechaLinha();
        }
    }

    void termina() {
        // A last line without a line end still counts, while a file that ends with one gets no
        // extra empty line.
        if (colunasBytes_ > 0) fechaLinha();
        if (comTexto_ == 0)
            problema(0,
                     [&] { return std::string("o arquivo n\xE3o tem nenhuma linha com texto"); });
        if (misturaUtf8_ != 0 && naoUtf8_ != 0) {
            problema(0, [&] {
                return std::string(
                    "o arquivo mistura UTF-8 (linha " + num(misturaUtf8_) +
                    ") com Windows-1252 (linha " + num(naoUtf8_) +
                    "): \xE9 lido como Windows-1252 e as letras com acento em UTF-8 saem "
                    "erradas; salve o arquivo todo numa codifica\xE7\xE3o s\xF3");
            });
        }
    }

private:
    /// A problem of line `linha`; `oque` gives its text, asked only while
    /// the problems kept are fewer than `kMaxProblemas`.
    template <typename Texto>
    void problema(std::size_t linha, Texto&& oque) {
        // The total goes on counting past the limit of problems kept, so it can be larger than the
        // list.
        ++v_.total;
        if (v_.problemas.size() < kMaxProblemas) v_.problemas.push_back({linha, oque()});
    }

    void fechaLinha() {
        // Numbers start at 1, which leaves 0 free to mean "no line yet" in the fields that hold a
        // line number.
        ++numero_;
        // The line is read from `linha_` in place, which keeps its room for
        // the next one.
        std::string& bruta = linha_;
        const std::size_t bytes = colunasBytes_;
        colunasBytes_ = 0;
        fechaLinhaLida(bruta, bytes);
        linha_.clear();
    }

    void fechaLinhaLida(std::string& bruta, std::size_t bytes) {
        if (numero_ == 1 && bruta.starts_with(kMarcaUtf8)) bruta.erase(0, kMarcaUtf8.size());
        if (bytes > Varredura::kLinhaMaxima) {
            // The line is not examined further but does hold bytes, so it must not lead to the
            // report of a file without text.
            ++comTexto_;
            problema(numero_, [&] {
                return std::string("linha longa demais (mais de " + num(Varredura::kLinhaMaxima) +
                                   " caracteres): nenhuma busca a l\xEA");
            });
            return;
        }
        if (codificacao_ == Codificacao::cp1252) {
            notaCodificacao(bruta);
            verificaLinha(bruta);
            return;
        }
        {
            const std::string texto = codepage::utf8ParaCp1252(bruta);
            std::size_t antes = 0;
            std::size_t depois = 0;
            for (char c : bruta) antes += c == '?';
            for (char c : texto) depois += c == '?';
            // A "?" typed in the file is counted on both sides, so only those added by the
            // conversion matter: "a?b" gives 1 and 1, and no problem.
            if (depois > antes) {
                problema(numero_, [&] {
                    return std::string(
                        "caractere que o Windows-1252 n\xE3o tem: nos terminais sai \"?\"");
                });
            }
            // The checks run on the converted text, where one byte is one character, so an
            // accented letter does not shift the columns after it.
            verificaLinha(texto);
        }
    }

    /// In a file read as Windows-1252: whether this line would be UTF-8,
    /// and bytes no Windows-1252 text holds.
    void notaCodificacao(const std::string& bruta) {
        DetectorUtf8 d;
        d.alimenta(bruta.data(), bruta.size());
        // A line of plain ASCII sets neither mark: it is valid, but has no multi-byte sequence and
        // so does not tell the two encodings apart.
        if (d.codificacao() == Codificacao::utf8 && misturaUtf8_ == 0) misturaUtf8_ = numero_;
        if (d.codificacao() != Codificacao::utf8 && !d.valido() && naoUtf8_ == 0) {
            naoUtf8_ = numero_;
        }
        for (char c : bruta) {
            const auto b = static_cast<unsigned char>(c);
            if (indefinidoEm1252(b) || b == 0) {
                // Reported once a file, at the first line with such a byte; a binary file would
                // otherwise fill the list with the same message.
                if (!implausivel_) {
                    implausivel_ = true;
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "0x%02X", b);
                    // The text is built inside this call, if at all, so the lambda may refer to
                    // the local `hex`.
                    problema(numero_, [&] {
                        return std::string(
                            std::string("o arquivo n\xE3o \xE9 texto em UTF-8 nem em "
                                        "Windows-1252 (o byte ") +
                            hex + " n\xE3o \xE9 letra em nenhum dos dois)");
                    });
                }
                return;
            }
        }
    }

    void verificaLinha(const std::string& t) {
        // A blank line has the key 0 and no rest: it answers no code a
        // cashier means.
        if (t.find_first_not_of(' ') == std::string::npos) return;
        ++comTexto_;
        const std::size_t n = t.size();
        // Tabs matter up to column 37 for products and column 6 for users, because a tab fills one
        // character here however wide an editor shows it.
        const std::size_t fixas = tipo_ == TipoArquivo::produtos ? kColunaPesar : 6;
        for (std::size_t k = 0; k < n; ++k) {
            const auto b = static_cast<unsigned char>(t[k]);
            if (b == '\t' && k < fixas) {
                problema(numero_, [&] {
                    return std::string("tabula\xE7\xE3o na coluna " + num(k + 1) +
                                       ": as colunas contam caracteres; use espa\xE7os");
                });
                break;
            }
            // A tab past the fixed columns lands here too, as 0x09 is below 0x20. Either branch
            // ends the loop, so a line gets at most one problem from it.
            if (b < 0x20 || b == 0x7F) {
                problema(numero_, [&] {
                    return std::string(
                        "caractere de controle (c\xF3"
                        "digo " +
                        num(b) + ") na coluna " + num(k + 1) + ": sai \"?\" nos terminais");
                });
                break;
            }
        }
        // Runs before the layout checks, whose early returns would otherwise hide a bad or
        // repeated code.
        verificaCodigo(t);
        if (tipo_ == TipoArquivo::usuarios) {
            // The length test comes first because substr throws when its start lies past the end
            // of the text.
            if (n <= 6 || numero::apara(std::string_view(t).substr(6)).empty()) {
                problema(numero_, [&] {
                    return std::string(
                        "linha sem nome a partir da coluna 7: o operador n\xE3o entra");
                });
            }
            return;
        }
        if (n < kColunaDescricao) {
            problema(numero_, [&] {
                return std::string(
                    "linha sem descri\xE7\xE3o (a descri\xE7\xE3o come\xE7"
                    "a na coluna 7): "
                    "o produto n\xE3o \xE9 encontrado");
            });
            return;
        }
        // The later columns are not checked after this: with the text shifted, their problems
        // would only repeat this one.
        if (t[kColunaDescricao - 1] == ' ') {
            problema(numero_, [&] {
                return std::string(
                    "a descri\xE7\xE3o come\xE7"
                    "a com um espa\xE7o na coluna 7: "
                    "descri\xE7\xE3o, pre\xE7o e balan\xE7"
                    "a saem das colunas erradas");
            });
            return;
        }
        if (n < kColunaPreco) {
            problema(numero_, [&] {
                return std::string(
                    "linha curta (" + num(n) +
                    " caracteres): o pre\xE7o fica nas colunas 28 a 35 e a "
                    "descri\xE7\xE3o \xE9 completada com espa\xE7os at\xE9 a coluna 26");
            });
            return;
        }
        // Takes indexes 27 to 34. A line of 30 characters gives only 3 of them, since substr stops
        // at the end of the text.
        const std::string_view preco =
            std::string_view(t).substr(kColunaPreco - 1, kFimPreco - kColunaPreco + 1);
        if (preco.find_first_of("0123456789") == std::string_view::npos) {
            problema(numero_, [&] {
                return std::string("o pre\xE7o (colunas 28 a 35) n\xE3o tem algarismo");
            });
        }
        // Column 37 may be missing: a shorter line raises no problem for it. A tab is let through
        // because the loop above already looks for tabs up to this column.
        if (n >= kColunaPesar) {
            const char p = t[kColunaPesar - 1];
            if (p != '1' && p != '0' && p != ' ' && p != '\t') {
                problema(numero_, [&] {
                    return std::string(std::string("a coluna 37 tem \"") + p +
                                       "\": s\xF3 1 (pesado na balan\xE7"
                                       "a), 0 ou espa\xE7o; "
                                       "o produto \xE9 vendido por quantidade digitada");
                });
            }
        }
    }

    void verificaCodigo(const std::string& t) {
        // The key is at most five characters, trimmed, so a blank one becomes empty and is
        // reported as not being a number.
        const std::string_view chave = numero::apara(std::string_view(t).substr(0, 5));
        const bool algarismos =
            !chave.empty() && chave.find_first_not_of("0123456789") == std::string_view::npos;
        if (!algarismos) {
            problema(numero_, [&] {
                return std::string(
                    "o c\xF3"
                    "digo \"" +
                    std::string(chave) +
                    "\" (colunas 1 a 5) n\xE3o \xE9 um n\xFAmero inteiro de 0 a "
                    "9999: nenhum terminal o digita");
            });
            return;
        }
        // Five digits at most, so the value stays within 99999 and stoi can neither overflow nor
        // meet a non-digit. "00012" and "12" both give 12 and count as the same code.
        const int codigo = std::stoi(std::string(chave));
        // Also keeps the index into `primeiraLinha_` within its 10000 entries.
        if (codigo >= kCodigos) {
            problema(numero_, [&] {
                return std::string(
                    "o c\xF3"
                    "digo " +
                    std::string(chave) + " passa de 9999: nenhum terminal o digita");
            });
            return;
        }
        std::size_t& primeira = primeiraLinha_[static_cast<std::size_t>(codigo)];
        if (primeira != 0) {
            problema(numero_, [&] {
                return std::string(
                    "o c\xF3"
                    "digo " +
                    num(static_cast<std::size_t>(codigo)) + " j\xE1 est\xE1 na linha " +
                    num(primeira) + ": vale esta linha, a \xFAltima");
            });
            return;
        }
        primeira = numero_;
    }

    TipoArquivo tipo_;
    Codificacao codificacao_;
    Verificacao& v_;
    std::string linha_;
    std::size_t colunasBytes_ = 0;
    std::size_t numero_ = 0;
    std::size_t comTexto_ = 0;  // lines that are not blank
    // The last byte read was a CR; kept between blocks.
    bool depoisDeCR_ = false;
    bool implausivel_ = false;
    std::size_t misturaUtf8_ = 0;  // first line that is UTF-8 in a file that is not
    std::size_t naoUtf8_ = 0;      // first line that is not valid UTF-8
    std::array<std::size_t, kCodigos> primeiraLinha_{};
};

}  // namespace

TipoArquivo tipoPeloNome(const std::filesystem::path& caminho) {
    // The comparison is exact, letter case included; any other name is taken as a user file.
    return caminho.filename() == "produto.txt" ? TipoArquivo::produtos : TipoArquivo::usuarios;
}

Verificacao verificaArquivo(const std::filesystem::path& caminho, TipoArquivo tipo) {
    Verificacao v;
    const ArquivoLeitura arquivo(caminho);
    v.erro = arquivo.erro();
    if (v.erro != 0) return v;
    if (arquivo.tamanho() == 0) {
        v.total = 1;
        v.problemas.push_back({0, "o arquivo est\xE1 vazio"});
        return v;
    }
    // The encoding depends on the whole file, since one invalid byte near the end changes how the
    // first line is read. No line can be checked until this pass is over.
    DetectorUtf8 detector;
    v.erro = leBlocos(arquivo, [&](const char* p, std::size_t n) { detector.alimenta(p, n); });
    if (v.erro != 0) return v;
    v.codificacao = detector.codificacao();
    Verificador verificador(tipo, v.codificacao, v);
    v.erro = leBlocos(arquivo, [&](const char* p, std::size_t n) { verificador.alimenta(p, n); });
    if (v.erro != 0) {
        // Problems found before a failed read cover only part of the file, so they are dropped and
        // the error alone is returned.
        v.problemas.clear();
        v.total = 0;
        return v;
    }
    verificador.termina();
    return v;
}
