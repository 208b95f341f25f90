// The whole core through its entry points, with operator and product files
// made by the fuzzer: each is given contents, or is missing, or is something
// the lookups refuse (a directory, a named pipe with no writer, a link to
// /dev/zero), so that no lookup may hang.
//
// Input: a byte of how each file is made (two bits each, and for a refused
// one two bits more of which kind), for each file that has contents two
// bytes of length and the contents, then the events read as decodificador.h
// describes.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "eventos.h"

namespace {
std::filesystem::path diretorio;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    diretorio = eventos::diretorioTemporario("nucleo_arquivos_fuzz");
    eventos::iniciaResumo();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    std::string_view entrada(reinterpret_cast<const char*>(dados), tamanho);
    if (entrada.empty()) return 0;
    const unsigned modos = static_cast<unsigned char>(entrada[0]);
    entrada.remove_prefix(1);
    const char* const nomes[] = {"usuario.txt", "produto.txt"};
    for (int k = 0; k < 2; ++k) {
        const std::filesystem::path caminho = diretorio / nomes[k];
        std::error_code erro;
        std::filesystem::remove_all(caminho, erro);
        switch ((modos >> (2 * k)) & 3) {
            case 0:
            case 1: {
                std::size_t n = 0;
                if (entrada.size() >= 2) {
                    n = (static_cast<unsigned char>(entrada[0]) |
                         (static_cast<unsigned char>(entrada[1]) << 8)) %
                        1024;
                    entrada.remove_prefix(2);
                }
                n = std::min(n, entrada.size());
                std::ofstream(caminho, std::ios::binary)
                    .write(entrada.data(), static_cast<std::streamsize>(n));
                entrada.remove_prefix(n);
                break;
            }
            case 2:
                break;  // missing
            case 3:
                switch ((modos >> (4 + 2 * k)) & 3) {
                    case 1:
                        ::mkfifo(caminho.c_str(), 0600);
                        break;
                    case 2:
                        std::filesystem::create_symlink("/dev/zero", caminho, erro);
                        break;
                    default:
                        ::mkdir(caminho.c_str(), 0700);  // opens, cannot be read
                        break;
                }
                break;
        }
    }
    eventos::executa(entrada, diretorio);
    return 0;
}
