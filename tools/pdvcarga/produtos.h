#pragma once

// The products a run sells, read from the host's own produto.txt with the
// host's own lookup.

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pdvcarga/dialogo_esperado.h"

namespace ferramentas::pdvcarga {

/// True when `s` is one to `maximo` digits.
inline bool soDigitos(std::string_view s, std::size_t maximo) {
    return !s.empty() && s.size() <= maximo && s.find_first_not_of("0123456789") == s.npos;
}

/// Reads the products with the codes `codigos` from `produto.txt` in
/// `diretorio`, the host's own file, with the host's own lookup. False with a
/// message in `erro` when the file cannot be read or a code is not in it.
bool carregaProdutos(const std::filesystem::path& diretorio,
                     const std::vector<std::string>& codigos,
                     std::map<std::string, ProdutoCarga>& produtos, std::string& erro);

/// Whether `produto.txt` in `diretorio` holds product `codigo`, in `tem`.
/// False with a message in `erro` when the file cannot be read.
bool temProduto(const std::filesystem::path& diretorio, const std::string& codigo, bool& tem,
                std::string& erro);

}  // namespace ferramentas::pdvcarga
