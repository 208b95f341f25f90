// What pdvterm's command line accepts, refuses and says, read from its
// option table.

#include "tools/pdvterm/pdvterm_opcoes.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/tools/linha_de_comando.h"
#include "tools/lib/opcoes.h"

namespace ferramentas::pdvterm {
namespace {

using namespace linhaDeComando;

// Fills the caller's Opcoes through the lambda's reference, so a test can look at the stored
// values as well as at the Lido that comes back. Use a fresh Opcoes for each parse, or values from
// an earlier command line may remain.
Lido leTerm(std::vector<std::string> argumentos, Opcoes& o) {
    return le("pdvterm", std::move(argumentos),
              [&o](int argc, char** argv) { return leOpcoes(argc, argv, o); });
}

// The stray "extra" would be refused on its own, as PdvtermRecusaDizOQueEDesisteComStatus2 shows.
// Here --help comes first and has to win.
TEST(Opcoes, PdvtermAjudaNaSaidaPadraoEStatus0) {
    confereAjuda<Opcoes>(
        {"--help", "extra"}, "usage: pdvterm [options]\n",
        "Exit status: 0 done, 1 host not reached or connection lost, 2 bad usage,\n"
        "3 a wait timed out.\n",
        leTerm);
}

// With no option it connects from the system's choice of address to the
// same host as pdvcarga (127.0.0.1), and the help says so: no address of a
// terminal of its own is shown as if it were the default.
TEST(Opcoes, PdvtermSemOpcoesConectaDe127001Ao127001) {
    Opcoes o;
    const Lido r = leTerm({}, o);
    // An empty saida means that parsing asked for no exit and the program may go on.
    EXPECT_EQ(r.saida, std::nullopt);
    EXPECT_EQ(o.host, "127.0.0.1");
    // An empty local address stands for no --bind given, which the help describes as the system's
    // choice.
    EXPECT_EQ(o.local, "");
    // The help is parsed into a second Opcoes, so the defaults checked above come only from the
    // empty command line.
    Opcoes a;
    const std::string ajuda = leTerm({"--help"}, a).saidaPadrao;
    EXPECT_NE(ajuda.find("  --host NAME          host to connect to (127.0.0.1)\n"),
              std::string::npos);
    EXPECT_NE(ajuda.find("  --bind ADDR          local address to connect from (the system's "
                         "choice,\n                       127.0.0.1 on this PC)"),
              std::string::npos);
    EXPECT_EQ(ajuda.find("(127.0.0.2"), std::string::npos);
}

// Each case pairs arguments with a getter that turns one field into text, so strings, numbers,
// flags and optional values can share one table. The number cases include the accepted edges: "+5"
// is stored as 5, and a key delay of 0 is valid.
TEST(Opcoes, PdvtermGuardaCadaValorNoSeuCampo) {
    using G = Guarda<Opcoes>;
    using std::to_string;
    // Turns a flag into a word, so that boolean fields can be compared as strings like the rest.
    auto sim = [](bool b) { return std::string(b ? "yes" : "no"); };
    const std::vector<G> casos = {
        {{"--host", "h"}, [](const Opcoes& o) { return o.host; }, "h"},
        {{"--port", "7"}, [](const Opcoes& o) { return o.porta; }, "7"},
        {{"--bind", "127.0.0.9"}, [](const Opcoes& o) { return o.local; }, "127.0.0.9"},
        {{"--weight", "00150"}, [](const Opcoes& o) { return o.peso; }, "00150"},
        {{"--silent-scale"}, [sim](const Opcoes& o) { return sim(o.silenciosa); }, "yes"},
        {{"--scale-delay", "+5"}, [](const Opcoes& o) { return to_string(o.atrasoBalanca); }, "5"},
        {{"--printer-dir", "p"}, [](const Opcoes& o) { return o.dirImpressoras; }, "p"},
        {{"--keys", "1<enter>"},
         [](const Opcoes& o) { return o.teclas.value_or("none"); },
         "1<enter>"},
        {{"--script", "-"}, [](const Opcoes& o) { return o.roteiro.value_or("none"); }, "-"},
        {{"--key-delay", "0"}, [](const Opcoes& o) { return to_string(o.intervaloTeclas); }, "0"},
        {{"--settle", "10"}, [](const Opcoes& o) { return to_string(o.assentamento); }, "10"},
        {{"--connect-timeout", "100"},
         [](const Opcoes& o) { return to_string(o.prazoConexao); },
         "100"},
        {{"--no-status"}, [sim](const Opcoes& o) { return sim(o.semStatus); }, "yes"},
        {{"-v"}, [sim](const Opcoes& o) { return sim(o.verboso); }, "yes"},
        {{"--verbose"}, [sim](const Opcoes& o) { return sim(o.verboso); }, "yes"},
    };
    confereGuardas<Opcoes>(casos, leTerm);
}

TEST(Opcoes, PdvtermRecusaDizOQueEDesisteComStatus2) {
    // This hint follows bad values and malformed options. The clash of --keys with --script and
    // the stray argument are expected without it, so those two messages must end after their own
    // line.
    const std::string tente = "Try 'pdvterm --help'.\n";
    const std::vector<Recusa> casos = {
        {{"--scale-delay", "abc"},
         "pdvterm: --scale-delay needs a whole number of milliseconds, not \"abc\"\n" + tente},
        {{"--key-delay", "-1"},
         "pdvterm: --key-delay needs a whole number of milliseconds, not \"-1\"\n" + tente},
        {{"--keys", "a", "--script", "b"},
         "pdvterm: --keys and --script cannot be used together\n"},
        {{"extra"}, "pdvterm: unexpected argument \"extra\"\n"},
        {{"-x"}, "pdvterm: invalid option -- 'x'\n" + tente},
        {{"--verbose=1"}, "pdvterm: option '--verbose' doesn't allow an argument\n" + tente},
    };
    confereRecusas<Opcoes>(casos, leTerm);
}

}  // namespace
}  // namespace ferramentas::pdvterm
