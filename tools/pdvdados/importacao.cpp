#include "tools/pdvdados/importacao.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace ferramentas::pdvdados {

namespace {

constexpr std::size_t kLarguraDescricao = 20;
constexpr std::size_t kLarguraPreco = 8;
constexpr int kCodigos = 10'000;
/// Characters of the longest operator name: a line longer than the host
/// reads is no record.
constexpr std::size_t kNomeMaximo = 4000;

bool algarismos(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool temAlgarismo(std::string_view s) {
    return s.find_first_of("0123456789") != std::string_view::npos;
}

/// The weighed column as 1 or 0; 0 when it is none of the words.
char pesado(std::string_view s, bool& valido) {
    std::string m;
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        m.push_back(b == 0xC3 ? '\xE3' : (b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : c);
    }
    valido = true;
    for (std::string_view sim : {"1", "sim", "s", "yes", "y"}) {
        if (m == sim) return '1';
    }
    for (std::string_view nao : {"0", "n\xE3o", "nao", "n", "no", ""}) {
        if (m == nao) return '0';
    }
    valido = false;
    return '0';
}

std::string num(std::size_t n) { return std::to_string(n); }

}  // namespace

Importacao importa(const Planilha& planilha, TipoArquivo tipo) {
    Importacao r;
    const bool produtos = tipo == TipoArquivo::produtos;
    const std::size_t colunas = produtos ? 4 : 2;
    const std::size_t obrigatorias = produtos ? 3 : 2;
    const char* const nomes[] = {
        "c\xF3"
        "digo",
        produtos ? "descri\xE7\xE3o" : "nome", "pre\xE7o", "pesado"};
    std::array<std::size_t, kCodigos> linhaDoCodigo{};
    std::string arquivo;
    bool primeira = true;
    for (const LinhaPlanilha& l : planilha.linhas) {
        const std::vector<Campo>& c = l.campos;
        if (primeira && !temAlgarismo(c[0].texto)) {
            primeira = false;
            continue;  // the header
        }
        primeira = false;
        auto recusa = [&](const std::string& oque) {
            r.recusas.push_back(num(l.numero) + ": " + oque);
        };
        std::string problema;
        for (std::size_t k = 0; k < c.size() && problema.empty(); ++k) {
            const std::string nome = k < colunas ? nomes[k] : "coluna " + num(k + 1);
            if (k >= colunas && !c[k].texto.empty()) {
                problema = "a coluna " + num(k + 1) + " sobra: s\xF3 h\xE1 " + num(colunas) + " (" +
                           (produtos ? "c\xF3"
                                       "digo, descri\xE7\xE3o, pre\xE7o e pesado"
                                     : "c\xF3"
                                       "digo e nome") +
                           ")";
            } else if (c[k].semEquivalente) {
                problema = "o campo " + nome + " tem um caractere que o Windows-1252 n\xE3o tem";
            } else {
                for (char b : c[k].texto) {
                    const auto u = static_cast<unsigned char>(b);
                    if (u < 0x20 || u == 0x7F) {
                        problema = "o campo " + nome +
                                   " tem um caractere de controle (c\xF3"
                                   "digo " +
                                   num(u) + ")";
                        break;
                    }
                }
            }
        }
        if (problema.empty() && c.size() < obrigatorias) {
            problema = "falta o campo " + std::string(nomes[c.size()]);
        }
        if (!problema.empty()) {
            recusa(problema);
            continue;
        }
        const std::string& codigo = c[0].texto;
        if (!algarismos(codigo) || codigo.size() > 5 || std::stoi(codigo) >= kCodigos) {
            recusa(
                "o c\xF3"
                "digo \"" +
                codigo + "\" n\xE3o \xE9 um n\xFAmero inteiro de 0 a 9999");
            continue;
        }
        const auto valor = static_cast<std::size_t>(std::stoi(codigo));
        if (linhaDoCodigo[valor] != 0) {
            recusa(
                "o c\xF3"
                "digo " +
                num(valor) + " j\xE1 est\xE1 na linha " + num(linhaDoCodigo[valor]));
            continue;
        }
        // Taken by this row, also when the row is refused below, so that a
        // second row with it is told too.
        linhaDoCodigo[valor] = l.numero;
        const std::string& texto = c[1].texto;
        if (texto.empty()) {
            recusa(std::string("o campo ") + nomes[1] + " est\xE1 vazio");
            continue;
        }
        char linha[16];
        std::snprintf(linha, sizeof linha, "%05zu ", valor);
        if (!produtos) {
            if (texto.size() > kNomeMaximo) {
                recusa("o nome passa de " + num(kNomeMaximo) + " caracteres");
                continue;
            }
            arquivo += linha;
            arquivo += texto;
            arquivo += "\r\n";
            continue;
        }
        const std::string& preco = c[2].texto;
        bool valido = true;
        const char flag = pesado(c.size() > 3 ? c[3].texto : "", valido);
        if (texto.size() > kLarguraDescricao) {
            recusa("a descri\xE7\xE3o tem " + num(texto.size()) + " caracteres: cabem 20");
        } else if (preco.size() > kLarguraPreco) {
            recusa("o pre\xE7o tem " + num(preco.size()) + " caracteres: cabem 8");
        } else if (!temAlgarismo(preco)) {
            recusa("o pre\xE7o \"" + preco + "\" n\xE3o tem algarismo");
        } else if (!valido) {
            recusa("pesado \"" + c[3].texto + "\": use 1 ou 0, sim ou n\xE3o");
        } else {
            arquivo += linha;
            arquivo += texto;
            arquivo.append(kLarguraDescricao - texto.size() + 1, ' ');
            arquivo.append(kLarguraPreco - preco.size(), ' ');
            arquivo += preco;
            arquivo += ' ';
            arquivo += flag;
            arquivo += "\r\n";
        }
    }
    if (r.recusas.empty()) r.arquivo = std::move(arquivo);
    return r;
}

}  // namespace ferramentas::pdvdados
