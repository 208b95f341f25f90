#include "tools/pdvdados/exportacao.h"

#include "common/codepage.h"
#include "common/numero.h"
#include "data/arquivos.h"
#include "data/codificacao.h"

namespace ferramentas::pdvdados {

namespace {

/// One field of a row, in UTF-8, quoted when it must be.
std::string campo(std::string_view cp1252) {
    std::string utf8 = codepage::cp1252ParaUtf8(cp1252);
    if (utf8.find_first_of(";\"\r\n") == std::string::npos) return utf8;
    std::string q = "\"";
    for (char c : utf8) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + '"';
}

}  // namespace

std::string exporta(std::string_view arquivo, TipoArquivo tipo) {
    if (arquivo.starts_with(kMarcaUtf8)) arquivo.remove_prefix(kMarcaUtf8.size());
    DetectorUtf8 detector;
    detector.alimenta(arquivo.data(), arquivo.size());
    const std::string texto = detector.codificacao() == Codificacao::utf8
                                  ? codepage::utf8ParaCp1252(arquivo)
                                  : std::string(arquivo);
    const bool produtos = tipo == TipoArquivo::produtos;
    std::string csv = produtos ? "codigo;descricao;preco;pesado\r\n" : "codigo;nome\r\n";
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        std::size_t fim = texto.find_first_of("\r\n", inicio);
        if (fim == std::string::npos) fim = texto.size();
        const std::string_view linha = std::string_view(texto).substr(inicio, fim - inicio);
        inicio = fim + (texto.compare(fim, 2, "\r\n") == 0 ? 2 : 1);
        if (linha.find_first_not_of(' ') == std::string_view::npos) continue;
        std::string resto = linha.size() > 6 ? std::string(numero::apara(linha.substr(6))) : "";
        codepage::trocaControles(resto);
        csv += campo(numero::apara(linha.substr(0, 5)));
        if (produtos) {
            csv += ';' + campo(ArquivosDados::produtoGetDescricao(resto)) + ';' +
                   campo(ArquivosDados::produtoGetValor(resto)) + ';' +
                   (ArquivosDados::produtoGetPesar(resto) == "1" ? "1" : "0");
        } else {
            csv += ';' + campo(resto);
        }
        csv += "\r\n";
    }
    return csv;
}

}  // namespace ferramentas::pdvdados
