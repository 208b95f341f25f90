// Compares one product lookup on a large produto.txt with the time `cat` needs
// to read the same file (spawned through the shell, as one would time it by
// hand), so a slow scan shows up as a ratio far above 1. The two are timed in
// turns and the ratio is the median of the turns' ratios.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "data/arquivos.h"
#include "interfaces/janela.h"

namespace fs = std::filesystem;

namespace {

/// A log that keeps the appends.
struct LogMudo : LogJanela {
    std::string log;
    void anexaLog(std::string_view texto) override { log += texto; }
};

constexpr int kCodigos = 10'000;
constexpr int kRepeticoes = 7;

/// How the descriptions are written.
enum class Acento : std::uint8_t {
    nenhum,  ///< ASCII only: "PRODUTO"
    cp1252,  ///< "PRODUTÓ", a byte for the letter with an accent
    utf8,    ///< "PRODUTÓ" in UTF-8: two bytes for it, the columns the same
};

/// Writes `linhas` product lines of 37 characters plus CR LF, codes cycling
/// through 0 to 9999. With `variando`, up to four trailing blanks of each
/// description are dropped, so that the lengths change from line to line
/// (33 to 37 characters) and every line end is searched for.
void geraArquivo(const fs::path& caminho, int linhas, bool variando,
                 Acento acento = Acento::nenhum) {
    std::string texto;
    texto.reserve(static_cast<std::size_t>(linhas) * 39);
    char linha[64];
    for (int i = 0; i < linhas; ++i) {
        const int codigo = i % kCodigos;
        char descricao[32];
        std::snprintf(descricao, sizeof descricao, "PRODUT%s %05d %s",
                      acento == Acento::nenhum ? "O" : "\xD3", i % 100000, i % 3 ? "UN" : "KG");
        char preco[16];
        std::snprintf(preco, sizeof preco, "%d,%02d", 1 + i % 500, i % 100);
        const int n = std::snprintf(linha, sizeof linha, "%05d %-20s %8s %c\r\n", codigo, descricao,
                                    preco, i % 3 ? '0' : '1');
        // The description is columns 7 to 26 (indexes 6 to 25).
        std::size_t brancos = 0;
        while (variando && brancos < static_cast<std::size_t>(i % 5) &&
               linha[25 - brancos] == ' ') {
            ++brancos;
        }
        std::string l(linha, 26 - brancos);
        l.append(linha + 26, static_cast<std::size_t>(n) - 26);
        texto += acento == Acento::utf8 ? codepage::cp1252ParaUtf8(l) : l;
    }
    std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
    f.write(texto.data(), static_cast<std::streamsize>(texto.size()));
}

double mede(const std::function<void()>& f) {
    const auto inicio = std::chrono::steady_clock::now();
    f();
    const auto fim = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(fim - inicio).count();
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// Measures one file of `linhas` lines; false when something failed.
bool medeArquivo(int linhas, bool variando, Acento acento = Acento::nenhum) {
    std::string modelo = (fs::temp_directory_path() / "busca_bench_XXXXXX").string();
    if (!mkdtemp(modelo.data())) {
        std::perror("mkdtemp");
        return false;
    }
    const fs::path dir = modelo;
    const fs::path arquivo = dir / "produto.txt";
    geraArquivo(arquivo, linhas, variando, acento);
    const char* const acentos[] = {"", ", an accent each in Windows-1252",
                                   ", an accent each in UTF-8"};
    std::printf("produto.txt: %d lines%s%s, %.1f MB\n", linhas,
                variando ? " of varying length" : "", acentos[static_cast<int>(acento)],
                static_cast<double>(fs::file_size(arquivo)) / 1e6);
    const std::string comando = "cat '" + arquivo.string() + "' > /dev/null";
    int falhas = 0;
    auto cat = [&] { falhas += std::system(comando.c_str()) != 0; };
    cat();  // warm the page cache

    LogMudo janela;
    ArquivosDados dados(dir, janela);
    std::string registro;
    const std::int16_t codigo = 1234;
    auto busca = [&] { registro = dados.produtoGet(codigo); };
    const double catUma = mede(cat);
    const double buscaUma = mede(busca);
    // Taken in turns, so that a machine that slows down or speeds up meanwhile
    // moves both sides of each ratio alike.
    std::vector<double> cats, buscas, razoes;
    for (int i = 0; i < kRepeticoes; ++i) {
        cats.push_back(mede(cat));
        buscas.push_back(mede(busca));
        razoes.push_back(buscas.back() / cats.back());
    }
    const double ausente = mede([&] { registro = dados.produtoGet(-1); });

    registro = dados.produtoGet(codigo);
    std::printf("record for %d: \"%s\"\n", codigo, codepage::cp1252ParaUtf8(registro).c_str());
    std::printf("cat > /dev/null:  %8.2f ms (one), %8.2f ms (median of %d)\n", catUma,
                mediana(cats), kRepeticoes);
    std::printf("produtoGet:       %8.2f ms (one), %8.2f ms (median of %d)\n", buscaUma,
                mediana(buscas), kRepeticoes);
    std::printf("produtoGet(-1):   %8.2f ms (code not in the file)\n", ausente);
    const auto [menor, maior] = std::minmax_element(razoes.begin(), razoes.end());
    std::printf("ratio lookup/cat: %8.2f (one), %8.2f (median of %d turns, %.2f to %.2f)\n",
                buscaUma / catUma, mediana(razoes), kRepeticoes, *menor, *maior);

    std::error_code ec;
    fs::remove_all(dir, ec);
    if (falhas || !janela.log.empty()) {
        std::fprintf(stderr, "cat failed %d times; log: %s\n", falhas, janela.log.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main() {
    // A large file, and the size of a usual shop's. Lines of one length, as
    // in a fixed-column file, are read by checking each line end where the
    // line before had it; a large file whose line lengths vary shows the
    // search that every other line end takes.
    bool ok = medeArquivo(1'000'000, false);
    std::printf("\n");
    ok = medeArquivo(10'000, false) && ok;
    std::printf("\n");
    ok = medeArquivo(1'000'000, true) && ok;
    // The same large file with a letter with an accent in every description:
    // in Windows-1252, and saved in UTF-8 (a byte more a line), which is read
    // by character.
    std::printf("\n");
    ok = medeArquivo(1'000'000, false, Acento::cp1252) && ok;
    std::printf("\n");
    ok = medeArquivo(1'000'000, false, Acento::utf8) && ok;
    return ok ? 0 : 1;
}
