#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ferramentas::pdvdados {

/// Writes `bytes` as the file `destino` without ever leaving it half
/// written: into a new file beside it, flushed to the disk, then renamed
/// over it. A link by that name (the program's folder of an installed host)
/// is followed, so the file it points to is replaced and the link stays. An
/// existing file is kept as NAME.anterior (an earlier one of that name
/// replaced), and the new file gets its permissions (rw-r--r-- for a new
/// one). False with `erro` when something failed; `destino` is then as it was.
bool gravaArquivo(const std::filesystem::path& destino, std::string_view bytes, std::string& erro);

}  // namespace ferramentas::pdvdados
