// The entry of the core targets: an input played as one run, the fixed data
// files, and the directory they lie in.

#include "eventos.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "decodificador.h"
#include "execucao.h"
#include "invariantes.h"
#include "resumo.h"

namespace eventos {

void executa(std::string_view entrada, const std::filesystem::path& diretorio) {
    Leitor l(entrada);
    Execucao e(diretorio, regional(l.byte()));
    contaEntrada();
    while (!l.fim()) e.evento(decodifica(l));
}

void escreveArquivosFixos(const std::filesystem::path& diretorio) {
    // Operators 1234 and 0001 (and 0 with an empty name); counted products
    // 1, 101 and 300 (blank price), weighed products 2 and 205, a product 0.
    std::ofstream(diretorio / "usuario.txt", std::ios::binary | std::ios::trunc)
        << "01234 CAIXA UM\r\n"
           "00001 CAIXA DOIS\r\n"
           "00000\r\n";
    std::ofstream(diretorio / "produto.txt", std::ios::binary | std::ios::trunc)
        << "00001 FEIJAO CARIOCA 1KG       7,59 0\r\n"
           "00000 PRODUTO ZERO             1,00 0\r\n"
           "00002 BANANA PRATA KG          4,99 1\r\n"
           "00101 ARROZ TIPO 1 5KG        22,90 0\r\n"
           "00205 QUEIJO PRATO            39,90 1\r\n"
           "00300 SACOLA                        0\r\n"
           "00400 MA\xC7\xC3 GALA KG            12,00 0\n";
}

std::filesystem::path diretorioTemporario(const char* prefixo) {
    // A file system in memory when there is one: the targets rewrite their
    // data files at every input, and a disk's file system flushes each.
    std::error_code erro;
    std::filesystem::path raiz = "/dev/shm";
    if (!std::filesystem::is_directory(raiz, erro) || ::access(raiz.c_str(), W_OK) != 0) {
        raiz = std::filesystem::temp_directory_path();
    }
    std::string modelo = (raiz / (std::string(prefixo) + "_XXXXXX")).string();
    if (mkdtemp(modelo.data()) == nullptr) viola("mkdtemp failed");
    static std::vector<std::filesystem::path> criados;
    criados.emplace_back(modelo);
    static const bool registrado = [] {
        std::atexit([] {
            for (const auto& d : criados) {
                std::error_code erro;
                std::filesystem::remove_all(d, erro);
            }
        });
        return true;
    }();
    (void)registrado;
    return criados.back();
}

}  // namespace eventos
