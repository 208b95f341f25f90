#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The log's error entry of connection `conexao`: CR LF "ERRO" CR LF
/// "Conexão: " the connection, CR LF "Codigo: " the number, CR LF
/// "Dercrição: " the description, and nothing after it. Numbers in decimal,
/// with a minus sign when negative. Windows-1252 bytes.
std::string entradaErro(std::int32_t conexao, std::int32_t numero, std::string_view descricao);

/// An error entry about something other than a connection: CR LF "ERRO"
/// CR LF, `rotulo` and `valor` (say "Arquivo: " and the file's path), CR LF
/// "Descrição: " (spelt right) and the description, nothing after it.
/// Windows-1252 bytes.
std::string entradaErroDe(std::string_view rotulo, std::string_view valor,
                          std::string_view descricao);
