#pragma once

#include <filesystem>

namespace ferramentas {

/// Where the shop's usuario.txt and produto.txt lie for a tool whose
/// executable is in `diretorioPrograma`: installed in PREFIX/bin, the host's
/// configuration folder (/etc/pdvhost for the prefix /usr or /, as the
/// package installs, PREFIX/etc/pdvhost for any other, as `cmake --install`
/// does); anywhere else (the build tree, where the samples are copied beside
/// the tools), that folder itself.
std::filesystem::path diretorioDadosLoja(const std::filesystem::path& diretorioPrograma);

/// The folder of the running executable ("." when it cannot be told).
std::filesystem::path diretorioDoExecutavel();

}  // namespace ferramentas
