#include "data/arquivos.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "common/codepage.h"
#include "common/entrada_erro.h"
#include "common/mensagens.h"
#include "common/numero.h"
#include "data/caminho_dados.h"
#include "data/leitura.h"
#include "data/verificacao.h"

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

/// The description of a failure to read the file the shop edits at `editado`.
std::string motivoFalha(const std::filesystem::path& editado, int erro) {
    if (erro != ENOENT) return mensagens::motivoArquivo(erro);
    return mensagens::arquivoNaoEncontrado(
        codepage::utf8ParaCp1252(editado.parent_path().string()));
}

/// The description of the entry for the problems `v` found: their count,
/// then the first few, one a line.
std::string descricaoProblemas(const Verificacao& v) {
    std::string d = v.total == 1 ? "1 problema" : std::to_string(v.total) + " problemas";
    std::size_t k = 0;
    for (; k < v.problemas.size() && k < ArquivosDados::kProblemasNaEntrada; ++k) {
        const Problema& p = v.problemas[k];
        d += "\r\n";
        if (p.linha > 0) d += "linha " + std::to_string(p.linha) + ": ";
        d += p.oque;
    }
    if (v.total > k) d += "\r\n(e mais " + std::to_string(v.total - k) + ")";
    return d;
}

}  // namespace

void ArquivosDados::verificaNoInicio() {
    for (const char* nome : {"usuario.txt", "produto.txt"}) {
        const std::filesystem::path caminho = diretorio_ / nome;
        const Verificacao v = verificaArquivo(caminho, tipoPeloNome(caminho));
        if (v.erro == 0 && v.total == 0) continue;
        const std::filesystem::path editado = caminhoEditado(caminho);
        log_.anexaLog(
            entradaErroDe(kRotuloArquivo, codepage::utf8ParaCp1252(editado.string()),
                          v.erro != 0 ? motivoFalha(editado, v.erro) : descricaoProblemas(v)));
    }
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
    leituraFalhou_ = false;
    const std::filesystem::path caminho = diretorio_ / nomeArquivo;
    const ArquivoLeitura arquivo(caminho);
    if (arquivo.erro() != 0) return falha(caminho, arquivo.erro());
    // The file is read as long as it was when opened, so that one that grows
    // while it is read still ends the lookup; a small file gets a buffer of
    // its own size. The blocks are read straight into our own buffer.
    auto falta = arquivo.tamanho();
    const auto tamanho =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(falta, 1, tamanhoBuffer_));
    const std::unique_ptr<char[], LiberaBuffer> buffer(
        static_cast<char*>(::operator new[](tamanho, kAlinhamentoBuffer)));

    // A byte-order mark is looked for without moving the file's offset, so
    // the blocks are still read from a page boundary of the file.
    std::size_t marca = 0;  // bytes of the mark still to pass over
    char inicio[kMarcaUtf8.size()];
    if (falta >= sizeof inicio &&
        ::pread(arquivo.fd(), inicio, sizeof inicio, 0) == static_cast<ssize_t>(sizeof inicio) &&
        std::string_view(inicio, sizeof inicio) == kMarcaUtf8) {
        marca = sizeof inicio;
    }

    Varredura varredura(codigo);
    while (falta > 0) {
        const auto pedidos = static_cast<std::size_t>(std::min<std::uint64_t>(falta, tamanho));
        const ssize_t lidos = ::read(arquivo.fd(), buffer.get(), pedidos);
        if (lidos < 0 && errno == EINTR) continue;
        if (lidos < 0) return falha(caminho, errno);
        if (lidos == 0) break;  // cut short since it was opened
        const auto n = static_cast<std::size_t>(lidos);
        const std::size_t pula = std::min(marca, n);
        marca -= pula;
        varredura.alimenta(buffer.get() + pula, n - pula);
        falta -= static_cast<std::uint64_t>(lidos);
    }
    // The mark alone does not make a file UTF-8; with it, a file that is not
    // valid UTF-8 is read as Windows-1252 from its fourth byte on.
    return varredura.termina();
}

void ArquivosDados::tique() {
    ++agora_;
    for (LimiteErros& l : limites_) {
        if (agora_ - l.desde >= kTiquesEntreErros && !l.omitiu) l.registradas = 0;
    }
}

bool ArquivosDados::registraErro(std::size_t indice) {
    LimiteErros& l = limites_[indice];
    if (l.registradas < kErrosLivres || agora_ - l.desde >= kTiquesEntreErros) {
        if (l.registradas < kErrosLivres) ++l.registradas;
        l.desde = agora_;
        l.omitiu = false;
        return true;
    }
    l.omitiu = true;
    return false;
}

std::string ArquivosDados::falha(const std::filesystem::path& caminho, int erro) {
    leituraFalhou_ = true;
    // The entry keeps its form: what was not logged is not counted in it.
    if (!registraErro(caminho.filename() == "usuario.txt" ? 0 : 1)) return {};
    const std::filesystem::path editado = caminhoEditado(caminho);
    log_.anexaLog(entradaErroDe(kRotuloArquivo, codepage::utf8ParaCp1252(editado.string()),
                                motivoFalha(editado, erro)));
    return {};
}
