#include "data/caminho_dados.h"

#include <system_error>

namespace {
/// Links followed at most, as the system does before it gives up (ELOOP).
constexpr int kMaxLinks = 40;
}  // namespace

std::filesystem::path caminhoEditado(const std::filesystem::path& caminho) {
    std::filesystem::path p = caminho;
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code erro;
        if (!std::filesystem::is_symlink(p, erro)) break;
        const std::filesystem::path alvo = std::filesystem::read_symlink(p, erro);
        if (erro) break;
        p = (alvo.is_absolute() ? alvo : p.parent_path() / alvo).lexically_normal();
    }
    return p;
}
