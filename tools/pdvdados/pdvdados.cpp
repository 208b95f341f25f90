// pdvdados: the host's two data files and a spreadsheet. `check` names what
// is wrong in usuario.txt and produto.txt, as the host does at Inicia, one
// line per problem for a person or a script; `import` writes either file from
// a spreadsheet's CSV, all of it or nothing; `export` writes a file out as
// CSV, which `import` takes back to the same bytes.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "common/mensagens.h"
#include "data/caminho_dados.h"
#include "data/leitura.h"
#include "data/verificacao.h"
#include "tools/lib/dados_loja.h"
#include "tools/lib/opcoes.h"
#include "tools/pdvdados/exportacao.h"
#include "tools/pdvdados/gravacao.h"
#include "tools/pdvdados/importacao.h"
#include "tools/pdvdados/planilha.h"

namespace ferramentas::pdvdados {
namespace {

namespace fs = std::filesystem;

// The data was read but is not acceptable: problems in a data file, refused rows, a broken CSV or
// one with no data rows. Usage errors and failed reads or writes return kSaidaUso instead, so a
// script can tell the two apart.
constexpr int kSaidaProblema = 1;
/// The largest CSV or data file read: far above the 10,000 codes a file can
/// hold at its widest.
constexpr std::uint64_t kTamanhoMaximo = std::uint64_t{64} * 1024 * 1024;

constexpr std::string_view kAjuda = R"(usage: pdvdados check [DIR]
       pdvdados import CSV OUT
       pdvdados export FILE

The host's data files, usuario.txt (operators) and produto.txt (products),
and a spreadsheet.

  check [DIR]      check DIR/usuario.txt and DIR/produto.txt as the host does
                   at Inicia (default: the installed host's files); one line
                   per problem, FILE:LINE: what; exit 0 when both are sound,
                   1 when a problem was found, 2 when a file cannot be read
  import CSV OUT   write OUT (produto.txt or usuario.txt, by its name) from a
                   spreadsheet's CSV (UTF-8 or Windows-1252, ";" or ","); a
                   row that does not fit is told with its number and nothing
                   is written; an existing OUT is kept as OUT.anterior
  export FILE      FILE as CSV (UTF-8, ";", a header row) on standard output
  -h, --help       this help
)";

// Returns the exit status so that a caller can complain and leave in one return statement.
int uso(const std::string& oque) {
    std::cerr << "pdvdados: " << oque << " (see --help)\n";
    return kSaidaUso;
}

/// The host's text (Windows-1252) for a terminal.
std::string paraTela(std::string_view cp1252) { return codepage::cp1252ParaUtf8(cp1252); }

/// Reads the whole regular file `caminho` into `bytes`; 0 or the system's
/// error number (EFBIG when it is larger than any data file).
int leArquivo(const fs::path& caminho, std::string& bytes) {
    const ArquivoLeitura arquivo(caminho);
    if (arquivo.erro() != 0) return arquivo.erro();
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (arquivo.tamanho() > kTamanhoMaximo) return EFBIG;
    bytes.assign(static_cast<std::size_t>(arquivo.tamanho()), '\0');
    std::size_t lidos = 0;
    // One read may bring fewer bytes than asked, so the loop goes on from `lidos`. It asks for no
    // more than the size seen at opening: bytes appended to the file meanwhile are not read.
    while (lidos < bytes.size()) {
        const ssize_t n = ::read(arquivo.fd(), bytes.data() + lidos, bytes.size() - lidos);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // The file got shorter after its size was taken. The resize below then cuts off the zero
        // bytes that were never filled.
        if (n == 0) break;
        lidos += static_cast<std::size_t>(n);
    }
    bytes.resize(lidos);
    return 0;
}

// EFBIG gets its own text because leArquivo uses it for this program's size limit, not for one of
// the system's. The shared messages are in Windows-1252, hence the conversion.
std::string motivo(int erro) {
    return paraTela(erro == EFBIG ? std::string("o arquivo passa de 64 MB")
                                  : mensagens::motivoArquivo(erro));
}

/// The kind of data file by its name, or a usage error.
bool tipoDoNome(const fs::path& caminho, TipoArquivo& tipo) {
    // Just the last part of the path counts, and it must match exactly: "loja/produto.txt" passes,
    // "Produto.txt" does not. On false `tipo` is left as it was.
    const fs::path nome = caminho.filename();
    if (nome != "produto.txt" && nome != "usuario.txt") return false;
    tipo = tipoPeloNome(caminho);
    return true;
}

// Goes through both files even when the first cannot be read, and returns the graver status. With
// problems in usuario.txt and produto.txt missing, `saida` goes from 1 to kSaidaUso; the other way
// round it stays at kSaidaUso, because a problem raises it from 0 alone.
int verifica(const fs::path& dir) {
    int saida = 0;
    for (const char* nome : {"usuario.txt", "produto.txt"}) {
        const fs::path caminho = dir / nome;
        const Verificacao v = verificaArquivo(caminho, tipoPeloNome(caminho));
        if (v.erro == ENOENT) {
            // As the host says it: the folder of the file the shop edits.
            const std::string pasta = caminhoEditado(caminho).parent_path().string();
            std::cout << caminho.string() << ": "
                      << paraTela(mensagens::arquivoNaoEncontrado(codepage::utf8ParaCp1252(pasta)))
                      << "\n";
            saida = kSaidaUso;
            continue;
        }
        if (v.erro != 0) {
            std::cout << caminho.string() << ": " << motivo(v.erro) << "\n";
            saida = kSaidaUso;
            continue;
        }
        for (const Problema& p : v.problemas) {
            std::cout << caminho.string();
            // A problem that belongs to no single line has 0 here and is printed with the file's
            // name alone.
            if (p.linha > 0) std::cout << ":" << p.linha;
            std::cout << ": " << paraTela(p.oque) << "\n";
        }
        // `total` can be higher than the number of problems listed: with 130 found and 100 listed,
        // this line reports the other 30.
        if (v.total > v.problemas.size()) {
            std::cout << caminho.string() << ": " << v.total - v.problemas.size()
                      << paraTela(" problemas mais") << "\n";
        }
        if (v.total > 0 && saida == 0) saida = kSaidaProblema;
    }
    return saida;
}

// Goes from the cheapest check to the write: name, reading, CSV syntax, rows, then gravaArquivo.
// Each failure returns before the write, so OUT is not touched unless every row fits and there is
// at least one.
int importaArquivo(const fs::path& csv, const fs::path& saida) {
    TipoArquivo tipo{};
    if (!tipoDoNome(saida, tipo)) return uso("OUT must be named produto.txt or usuario.txt");
    std::string bytes;
    if (const int erro = leArquivo(csv, bytes); erro != 0) {
        std::cerr << "pdvdados: " << csv.string() << ": " << motivo(erro) << "\n";
        return kSaidaUso;
    }
    Planilha planilha;
    std::string erro;
    if (!lePlanilha(bytes, planilha, erro)) {
        std::cerr << csv.string() << ":" << paraTela(erro) << "\n";
        return kSaidaProblema;
    }
    const Importacao r = importa(planilha, tipo);
    // Every refusal is told before giving up, so the person can correct the spreadsheet in one
    // pass. Each text starts with its row number, which completes the CSV:ROW: prefix.
    for (const std::string& recusa : r.recusas) {
        std::cerr << csv.string() << ":" << paraTela(recusa) << "\n";
    }
    if (!r.recusas.empty()) {
        std::cerr << "pdvdados: " << saida.string() << " not written\n";
        return kSaidaProblema;
    }
    // Must come after the test for refusals, since a refused row leaves `arquivo` empty too. Here
    // it means a sheet with nothing but a header or blank rows.
    if (r.arquivo.empty()) {
        std::cerr << csv.string() << ": "
                  << paraTela("a planilha n\xE3o tem nenhuma linha de dados")
                  << "\npdvdados: " << saida.string() << " not written\n";
        return kSaidaProblema;
    }
    if (!gravaArquivo(saida, r.arquivo, erro)) {
        std::cerr << "pdvdados: " << erro << "\n";
        return kSaidaUso;
    }
    return 0;
}

int exportaArquivo(const fs::path& arquivo) {
    TipoArquivo tipo{};
    if (!tipoDoNome(arquivo, tipo)) return uso("FILE must be named produto.txt or usuario.txt");
    std::string bytes;
    if (const int erro = leArquivo(arquivo, bytes); erro != 0) {
        std::cerr << "pdvdados: " << arquivo.string() << ": " << motivo(erro) << "\n";
        return kSaidaUso;
    }
    // Errors go to standard error, so a redirected export holds CSV and nothing else.
    std::cout << exporta(bytes, tipo) << std::flush;
    // The flush above pushes the buffered text out first; without it a full disk could go
    // unnoticed and the status would still be 0.
    return std::cout ? 0 : kSaidaUso;
}

int principal(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) return uso("a command is needed: check, import or export");
    const std::string_view comando = args[0];
    if (comando == "-h" || comando == "--help") {
        std::cout << kAjuda;
        return 0;
    }
    if (comando == "check" && args.size() <= 2) {
        return verifica(args.size() == 2 ? fs::path(args[1])
                                         : diretorioDadosLoja(diretorioDoExecutavel()));
    }
    if (comando == "import" && args.size() == 3) return importaArquivo(args[1], args[2]);
    if (comando == "export" && args.size() == 2) return exportaArquivo(args[1]);
    // A known command gets here when its argument count matched none of the branches above, as in
    // "import a.csv" without OUT.
    if (comando == "check" || comando == "import" || comando == "export") {
        return uso("wrong number of arguments for " + std::string(comando));
    }
    return uso("unknown command " + std::string(comando));
}

}  // namespace
}  // namespace ferramentas::pdvdados

int main(int argc, char** argv) { return ferramentas::pdvdados::principal(argc, argv); }
