#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferramentas::pdvterm {

/// What pdvterm is told on its command line.
struct Opcoes {
    std::string host = "127.0.0.1";
    std::string porta = "1001";
    std::string local;
    std::string peso = "01234";
    bool silenciosa = false;
    long atrasoBalanca = 300;
    std::string dirImpressoras;
    std::optional<std::string> teclas;
    std::optional<std::string> roteiro;
    long intervaloTeclas = 100;
    long assentamento = 300;
    long prazoConexao = 5000;
    bool semStatus = false;
    bool verboso = false;
};

/// A message of pdvterm's on standard error: "pdvterm: " and `msg`.
void aviso(std::string_view msg);

/// Reads pdvterm's command line into `o`. Nothing when the program is to go
/// on; otherwise the exit status it ends with (0 after the help).
std::optional<int> leOpcoes(int argc, char** argv, Opcoes& o);

}  // namespace ferramentas::pdvterm
