/*
 * Works out the shop's data folder from the path's text alone, without looking at the disk, and
 * finds the running program through Linux's /proc.
 */
#include "tools/lib/dados_loja.h"

#include <system_error>

namespace ferramentas {

std::filesystem::path diretorioDadosLoja(const std::filesystem::path& diretorioPrograma) {
    const std::filesystem::path programa = diretorioPrograma.lexically_normal();
    std::filesystem::path nome = programa.filename();
    // "/usr/bin/" has an empty filename, so the name comes from its parent, "/usr/bin".
    if (nome.empty()) nome = programa.parent_path().filename();  // a trailing separator
    if (nome != "bin") return diretorioPrograma;
    std::filesystem::path prefixo = programa;
    if (prefixo.filename().empty()) prefixo = prefixo.parent_path();
    prefixo = prefixo.parent_path();
    if (prefixo == "/usr" || prefixo == "/") return "/etc/pdvhost";
    // /opt/pdv/bin gives /opt/pdv/etc/pdvhost.
    return prefixo / "etc" / "pdvhost";
}

std::filesystem::path diretorioDoExecutavel() {
    std::error_code e;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", e);
    return e ? std::filesystem::path(".") : p.parent_path();
}

}  // namespace ferramentas
