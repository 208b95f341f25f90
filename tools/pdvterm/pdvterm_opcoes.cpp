/*
 * Turns the command line into an Opcoes, or into the exit status the program ends with. A table
 * ties each option to the field it fills; the shared reader in tools/lib goes through the
 * arguments with it, and the one rule about two options together is checked afterwards. Fields
 * whose option is not given keep the defaults of the struct. The messages of the whole program go
 * out through aviso(), also defined here.
 */
#include "tools/pdvterm/pdvterm_opcoes.h"

#include <iostream>

#include "tools/lib/opcoes.h"

namespace ferramentas::pdvterm {

namespace {

// The defaults in parentheses repeat those in Opcoes, and the 10000 of timeout repeats prazo_ in
// Roteirista; nothing ties them together, so a change to one needs the same change here. The exit
// statuses likewise repeat the constants.
constexpr std::string_view kAjuda = R"(usage: pdvterm [options]

Connects to the host as a counter terminal. Without --keys or --script it is
interactive: keys go to the host as typed (Backspace as BS, Enter as CR) and the
host's output shows here. Keys of the simulator itself:
  Ctrl-]  quit      Ctrl-W  new weight (digits, Enter)      Ctrl-T  scale on/off

  --host NAME          host to connect to (127.0.0.1)
  --port N             host's port (1001)
  --bind ADDR          local address to connect from (the system's choice,
                       127.0.0.1 on this PC); each address counts as a
                       terminal of its own: give each one its own, such as
                       127.0.0.2, 127.0.0.3
  --weight TEXT        what the scale answers, between STX and ETX (01234)
  --silent-scale       the scale does not answer
  --scale-delay MS     time the scale takes to answer (300)
  --printer-dir DIR    printers append what they get to DIR/serial0.txt,
                       DIR/serial1.txt and DIR/parallel.txt
  --keys TEXT          type TEXT and end (a script of one "keys" line)
  --script FILE        run the script in FILE ("-" for standard input)
  --key-delay MS       time between keys typed by a script (100)
  --settle MS          at the end of a script, read on until the host has been
                       quiet this long, then print the screen (300)
  --connect-timeout MS give up connecting after this long (5000)
  --no-status          interactive: no status line at the bottom
  -v, --verbose        script: report the scale's requests and printed lines
                       on standard error
  -h, --help           this text

Script: one directive a line; a # outside double quotes begins a comment.
  keys TEXT        type TEXT, one key at a time
  send TEXT        send TEXT in one block
  sleep MS         pause
  wait TEXT        wait until a row of the screen shows TEXT
  wait-asks N      wait until the scale has been asked N times in all
  timeout MS       how long later waits may take (10000)
  screen [TITLE]   print the screen
  weight TEXT      the scale's answer from now on
  scale on|off     the scale answers, or stays silent
TEXT runs to the comment or the end of the line; in double quotes it keeps its
blanks and any #. Key texts know \r \n \e \b \t \\ \< \" \# \xHH, <enter> <esc>
<bs> <tab> <lf> <stx> <etx> <enq>, and <pause MS>.
Exit status: 0 done, 1 host not reached or connection lost, 2 bad usage,
3 a wait timed out.
)";

// Stores an option whose presence matters apart from its text: after --keys "" the optional holds
// an empty string, which is still script mode, while without the option it holds nothing. The
// function returned keeps a reference to destino, which must outlive it.
TrataValor guardaOpcional(std::optional<std::string>& destino) {
    return [&destino](const char* v) {
        destino = v;
        // Any text is accepted here; mistakes in a key text are found later, by leTeclas().
        return true;
    };
}

}  // namespace

// Standard error keeps the messages apart from the screens that a script prints on standard
// output.
void aviso(std::string_view msg) { std::cerr << "pdvterm: " << msg << std::endl; }

std::optional<int> leOpcoes(int argc, char** argv, Opcoes& o) {
    // Each row gives the name, whether a value follows, what to do with it and, for verbose, the
    // one-letter form. The actions write straight into o, so some fields may already be changed
    // when a later argument is refused.
    const LinhaDeComando linha{
        .programa = "pdvterm",
        .ajuda = kAjuda,
        .opcoes =
            {
                {"host", true, guardaTexto(o.host)},
                {"port", true, guardaTexto(o.porta)},
                {"bind", true, guardaTexto(o.local)},
                {"weight", true, guardaTexto(o.peso)},
                {"silent-scale", false, liga(o.silenciosa)},
                {"scale-delay", true, guardaNumero(o.atrasoBalanca)},
                {"printer-dir", true, guardaTexto(o.dirImpressoras)},
                {"keys", true, guardaOpcional(o.teclas)},
                {"script", true, guardaOpcional(o.roteiro)},
                {"key-delay", true, guardaNumero(o.intervaloTeclas)},
                {"settle", true, guardaNumero(o.assentamento)},
                {"connect-timeout", true, guardaNumero(o.prazoConexao)},
                {"no-status", false, liga(o.semStatus)},
                {"verbose", false, liga(o.verboso), 'v'},
            },
        // Only the times in milliseconds can be refused.
        .valorRecusado =
            [](const Opcao& opcao, const char* valor) {
                // For example, --settle abc gives: --settle needs a whole number of milliseconds,
                // not "abc".
                return std::string("--") + opcao.nome +
                       " needs a whole number of milliseconds, not \"" + valor + "\"";
            },
    };
    // A status here ends the program at once, so the check below runs only when the whole line was
    // read.
    if (const std::optional<int> saida = leLinhaDeComando(argc, argv, linha)) return saida;
    // Both options supply the steps of the one run, so only one can be given. Presence counts, not
    // content: an empty --keys is refused beside --script too.
    if (o.teclas && o.roteiro) {
        aviso("--keys and --script cannot be used together");
        return kSaidaUso;
    }
    return std::nullopt;
}

}  // namespace ferramentas::pdvterm
