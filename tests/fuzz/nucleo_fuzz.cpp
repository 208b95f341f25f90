// The whole core through its entry points, with the fixed operator and
// product files of the runs: see decodificador.h for how an input is read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "eventos.h"

namespace {
std::filesystem::path diretorio;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    diretorio = eventos::diretorioTemporario("nucleo_fuzz");
    eventos::escreveArquivosFixos(diretorio);
    eventos::iniciaResumo();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    eventos::executa(std::string_view(reinterpret_cast<const char*>(dados), tamanho), diretorio);
    return 0;
}
