#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ferramentas::pdvterm {

/// One step of a script run against the host.
struct Passo {
    enum class Tipo : std::uint8_t {
        Teclas,         // type `texto`, one key per send, the key delay apart
        Envia,          // send `texto` as one block
        Pausa,          // wait `numero` ms
        Espera,         // wait until a row of the screen holds `texto`
        EsperaPedidos,  // wait until the scale has been asked `numero` times in all
        Prazo,          // later waits give up after `numero` ms
        Tela,           // print the screen, titled `texto`
        Peso,           // the scale's weight becomes `texto`
        Balanca,        // the scale answers (`numero` 1) or is silent (0)
    };
    Tipo tipo;
    std::string texto;
    long numero = 0;
    int linha = 0;  // line of the script it came from, for messages
};

/// A script that cannot be read: the message names the line.
struct ErroRoteiro : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Key text: bytes as written, with \r \n \e \b \t \\ \< \" \# \xHH and the names
/// <enter> <cr> <lf> <esc> <bs> <tab> <stx> <etx> <enq> (any case), and
/// <pause MS>, which splits the text into key steps and pauses. A '<' that
/// does not open a name in letters is typed as it is.
std::vector<Passo> leTeclas(std::string_view texto, int linha = 0);

/// A whole script, one directive a line:
///   keys TEXT     send TEXT      sleep MS     wait TEXT     wait-asks N
///   timeout MS    screen [TITLE] weight TEXT  scale on|off
/// A '#' outside double quotes begins a comment, which runs to the end of the
/// line; blank lines and lines of only a comment are skipped. TEXT runs to
/// the comment or the end of the line, blanks before them dropped; enclosed
/// in double quotes, it keeps its blanks at both ends and any '#'. In the key
/// texts of keys and send, \# and \" are a '#' and a quote that neither begin a
/// comment nor open a quote. A double quote left open is an error.
std::vector<Passo> leRoteiro(std::string_view texto);

}  // namespace ferramentas::pdvterm
