#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The log's error entry of connection `conexao`: CR LF "ERRO" CR LF
/// "Conexão: " the connection, CR LF "Codigo: " the number, CR LF
/// "Dercrição: " the description, and nothing after it. Numbers in decimal,
/// with a minus sign when negative. Windows-1252 bytes.
std::string entradaErro(std::int32_t conexao, std::int32_t numero, std::string_view descricao);
