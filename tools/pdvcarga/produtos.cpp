#include "tools/pdvcarga/produtos.h"

#include <cstdint>

#include "data/arquivos.h"

namespace ferramentas::pdvcarga {

namespace {

/// A log that keeps the first message the product lookup writes.
struct LogCarga : LogJanela {
    std::string texto;
    void anexaLog(std::string_view t) override { texto.append(t); }
};

}  // namespace

bool carregaProdutos(const std::filesystem::path& diretorio,
                     const std::vector<std::string>& codigos,
                     std::map<std::string, ProdutoCarga>& produtos, std::string& erro) {
    LogCarga log;
    ArquivosDados arquivos(diretorio, log);
    for (const std::string& c : codigos) {
        if (!soDigitos(c, 4)) {
            erro = "product code \"" + c + "\" is not one to four digits";
            return false;
        }
        const std::string registro = arquivos.produtoGet(static_cast<std::int16_t>(std::stoi(c)));
        if (!log.texto.empty()) {
            erro = "cannot read " + (diretorio / "produto.txt").string();
            return false;
        }
        if (registro.empty()) {
            erro = "product " + c + " is not in " + (diretorio / "produto.txt").string();
            return false;
        }
        produtos[c] = {ArquivosDados::produtoGetDescricao(registro),
                       ArquivosDados::produtoGetValor(registro),
                       ArquivosDados::produtoGetPesar(registro) == "1"};
    }
    return true;
}

bool temProduto(const std::filesystem::path& diretorio, const std::string& codigo, bool& tem,
                std::string& erro) {
    LogCarga log;
    ArquivosDados arquivos(diretorio, log);
    tem = !arquivos.produtoGet(static_cast<std::int16_t>(std::stoi(codigo))).empty();
    if (log.texto.empty()) return true;
    erro = "cannot read " + (diretorio / "produto.txt").string();
    return false;
}

}  // namespace ferramentas::pdvcarga
