#include "common/entrada_erro.h"

namespace {
constexpr std::string_view kConexao = "Conex\xE3o: ";
// Kept on purpose, misspelt: what reads the log looks for "Dercrição: " (and
// "Codigo: " without its accent); see docs/kept-behaviour.md.
constexpr std::string_view kDercricao = "Dercri\xE7\xE3o: ";
constexpr std::string_view kDescricao = "Descri\xE7\xE3o: ";
/// The line every error entry begins with, after a line break of its own.
constexpr std::string_view kCabecalho = "\r\nERRO\r\n";
}  // namespace

std::string entradaErro(std::int32_t conexao, std::int32_t numero, std::string_view descricao) {
    std::string entrada(kCabecalho);
    entrada += kConexao;
    entrada += std::to_string(conexao);
    entrada += "\r\nCodigo: ";
    entrada += std::to_string(numero);
    entrada += "\r\n";
    entrada += kDercricao;
    entrada += descricao;
    return entrada;
}

std::string entradaErroDe(std::string_view rotulo, std::string_view valor,
                          std::string_view descricao) {
    std::string entrada(kCabecalho);
    entrada += rotulo;
    entrada += valor;
    entrada += "\r\n";
    entrada += kDescricao;
    entrada += descricao;
    return entrada;
}
