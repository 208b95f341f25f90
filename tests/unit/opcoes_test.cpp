// The tools' command lines: the number reader they share, and what pdvterm
// and pdvcarga accept, refuse and say, read from their option tables.

#include "tools/opcoes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/pdvcarga_opcoes.h"
#include "tools/pdvterm_opcoes.h"

namespace pdvterm {
namespace {

TEST(Opcoes, LeNumeroComoStrtolSoInteiroENaoNegativo) {
    // leNumero answers whether the whole text is a number and hands the value back through its
    // second argument. Blanks are treated unevenly: " 5" passes because strtol skips them in
    // front, while "5 " is refused because something is left over after the digits. The largest
    // row is 2^63 - 1, so the table needs a 64-bit long.
    const struct {
        const char* texto;
        bool aceito;
        long valor;
    } casos[] = {
        {"0", true, 0},
        {"1001", true, 1001},
        {"+5", true, 5},  // strtol takes a sign and leading blanks
        {" 5", true, 5},
        {"-0", true, 0},
        {"9223372036854775807", true, 9223372036854775807L},
        {"9223372036854775808", false, 0},  // does not fit
        {"-1", false, 0},
        {"", false, 0},
        {"5x", false, 0},
        {"5 ", false, 0},
        {"1e3", false, 0},
        {"x", false, 0},
    };
    for (const auto& c : casos) {
        // The quotes make the empty text and trailing blanks visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.texto + "\"");
        // No accepted row yields -7, so a reader that reports success without storing a value is
        // caught.
        long v = -7;
        EXPECT_EQ(leNumero(c.texto, v), c.aceito);
        if (c.aceito) {
            EXPECT_EQ(v, c.valor);
        }
    }
}

/// A command line as main() gets it; getopt may reorder it.
class Argumentos {
public:
    // The pointers are taken after the strings have been moved into the member, because a short
    // string keeps its characters inside the object and they change address when it moves. The
    // closing null gives argv[argc] == nullptr, as main() has it.
    explicit Argumentos(std::vector<std::string> textos) : textos_(std::move(textos)) {
        for (std::string& t : textos_) ponteiros_.push_back(t.data());
        ponteiros_.push_back(nullptr);
    }
    // A copy would carry pointers into the strings of the object it was copied from. Declaring
    // these also keeps the compiler from supplying moves.
    Argumentos(const Argumentos&) = delete;
    Argumentos& operator=(const Argumentos&) = delete;

    // Counts the strings, not the pointers, so the closing null is left out.
    int argc() const { return static_cast<int>(textos_.size()); }
    // Writable because getopt permutes the pointers; the strings themselves keep their order.
    char** argv() { return ponteiros_.data(); }

private:
    // Must not grow or be reordered after the constructor, or ponteiros_ would point at the wrong
    // or freed characters.
    std::vector<std::string> textos_;
    std::vector<char*> ponteiros_;
};

/// What one reading of a command line came to.
struct Lido {
    // Empty when the options were read and the program should go on; otherwise the exit status to
    // end with, 0 after the help and kSaidaUso after a refusal.
    std::optional<int> saida;
    std::string saidaPadrao;
    std::string erros;
};

// Puts the program name in front as argv[0], which getopt uses as the prefix of its own messages,
// then runs the reader with both output streams captured. leitor takes argc and argv and returns
// what goes into saida; the options it fills belong to the caller.
template <typename Le>
Lido le(std::string programa, std::vector<std::string> argumentos, Le&& leitor) {
    argumentos.insert(argumentos.begin(), std::move(programa));
    Argumentos a(std::move(argumentos));
    // GoogleTest allows one capture per stream at a time, so both must be fetched below before
    // another reading starts.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Lido r;
    r.saida = leitor(a.argc(), a.argv());
    // Fetching also ends the capture, giving the stream back to the test's own output.
    r.saidaPadrao = testing::internal::GetCapturedStdout();
    r.erros = testing::internal::GetCapturedStderr();
    return r;
}

Lido leCarga(std::vector<std::string> argumentos, OpcoesCarga& o) {
    // The lambda holds o by reference, which is enough because it is called before le returns. The
    // caller then inspects the fields that were filled.
    return le("pdvcarga", std::move(argumentos),
              [&o](int argc, char** argv) { return leOpcoesCarga(argc, argv, o); });
}

Lido leTerm(std::vector<std::string> argumentos, Opcoes& o) {
    return le("pdvterm", std::move(argumentos),
              [&o](int argc, char** argv) { return leOpcoes(argc, argv, o); });
}

TEST(Opcoes, PdvcargaGuardaCadaValorNoSeuCampo) {
    OpcoesCarga o;
    // The neighbouring millisecond options carry 11, 12, 13 and 14, so a value stored in the wrong
    // one of these fields shows up below.
    const Lido r = leCarga({"--host",
                            "10.0.0.1",
                            "--port",
                            "1002",
                            "--terminals",
                            "4096",
                            "--bind-from",
                            "127.0.0.40",
                            "--bind",
                            "127.0.0.5,,127.0.0.6",
                            "--sales",
                            "7",
                            "--duration",
                            "5",
                            "--operator",
                            "12",
                            "--products",
                            "1,2",
                            "--data-dir",
                            "/dados",
                            "--print",
                            "serial0",
                            "--print",
                            "parallel",
                            "--weight",
                            "00150",
                            "--thousands-sep",
                            ".",
                            "--scale-delay",
                            "3",
                            "--key-delay",
                            "4",
                            "--reset",
                            "1",
                            "--close",
                            "0",
                            "--silence",
                            "0.25",
                            "--silence-ms",
                            "11",
                            "--garbage",
                            "0.5",
                            "--silent-scale",
                            "0.125",
                            "--silent-scale-ms",
                            "12",
                            "--reconnect-ms",
                            "13",
                            "--stall-ms",
                            "14",
                            "--timeout",
                            "2",
                            "--seed",
                            "4294967297",
                            "--flood",
                            "2.5",
                            "--flood-from",
                            "127.2.0.1",
                            "--flood-addresses",
                            "3",
                            "--progress-ms",
                            "0"},
                           o);
    // No status means the reading ran to the end; if it did not, the captured message tells which
    // option was refused.
    EXPECT_EQ(r.saida, std::nullopt) << r.erros;
    EXPECT_EQ(r.erros, "");
    const ConfigCarga& c = o.carga;
    EXPECT_EQ(c.host, "10.0.0.1");
    EXPECT_EQ(c.porta, "1002");
    // The upper limit itself is accepted; the refusal test below has 4097 turned down.
    EXPECT_EQ(c.terminais, 4096);
    EXPECT_EQ(c.primeiroEndereco, "127.0.0.40");
    // The empty item between the two commas is dropped instead of becoming an empty address.
    EXPECT_EQ(c.enderecos, (std::vector<std::string>{"127.0.0.5", "127.0.0.6"}));
    EXPECT_EQ(c.vendas, 7);
    // The option is given in seconds and kept in milliseconds, so 5 becomes 5000. --timeout is
    // converted the same way, 2 to 2000.
    EXPECT_EQ(c.duracaoMs, 5000);
    EXPECT_EQ(c.operador, "12");
    EXPECT_EQ(c.codigos, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(o.dados, "/dados");
    // --print was given twice, serial0 and then parallel, and the later one replaces the earlier.
    EXPECT_EQ(c.impressao, Porta::Paralela);
    EXPECT_EQ(c.peso, "00150");
    EXPECT_EQ(c.separadorMilhar, ".");
    EXPECT_EQ(c.atrasoBalancaMs, 3);
    EXPECT_EQ(c.intervaloTeclasMs, 4);
    // 0 and 1 are both valid chances, as the next check shows for 0. The fractions used here, such
    // as 0.25 and 0.125, are exact in binary, so plain equality is enough.
    EXPECT_EQ(c.chanceReset, 1.0);
    EXPECT_EQ(c.chanceFecha, 0.0);
    EXPECT_EQ(c.chanceSilencio, 0.25);
    EXPECT_EQ(c.silencioMs, 11);
    EXPECT_EQ(c.chanceLixo, 0.5);
    EXPECT_EQ(c.chanceBalancaMuda, 0.125);
    EXPECT_EQ(c.balancaMudaMs, 12);
    EXPECT_EQ(c.reconexaoMs, 13);
    EXPECT_EQ(c.prazoTravaMs, 14);
    EXPECT_EQ(c.prazoTotalMs, 2000);
    // 4294967297 is 2^32 + 1, which leaves 1.
    EXPECT_EQ(c.semente, 1u);  // the seed is taken modulo 2^32
    EXPECT_EQ(c.taxaInundacao, 2.5);
    EXPECT_EQ(c.primeiroInundacao, "127.2.0.1");
    EXPECT_EQ(c.enderecosInundacao, 3);
    EXPECT_EQ(o.progressoMs, 0);

    // Starts from a chosen port, because a default that is already empty would let "off" pass
    // without doing anything.
    OpcoesCarga desliga;
    desliga.carga.impressao = Porta::Serial1;
    EXPECT_EQ(leCarga({"--print", "off"}, desliga).saida, std::nullopt);
    EXPECT_EQ(desliga.carga.impressao, std::nullopt);
}

TEST(Opcoes, PdvcargaRecusaDizOQueEDesisteComStatus2) {
    // Ends the messages about a bad option or value; the one about a stray argument comes without
    // it.
    const std::string tente = "Try 'pdvcarga --help'.\n";
    // Limits are tried from just outside, such as 0 and 4097 terminals. The "nan" row matters
    // because comparisons with NaN are false, so a check written as v < 0 || v > 1 would let it
    // through.
    const struct {
        std::vector<std::string> argumentos;
        std::string erros;
    } casos[] = {
        {{"--terminals", "0"}, "pdvcarga: bad value \"0\" for --terminals\n" + tente},
        {{"--terminals", "4097"}, "pdvcarga: bad value \"4097\" for --terminals\n" + tente},
        {{"--sales", "-1"}, "pdvcarga: bad value \"-1\" for --sales\n" + tente},
        {{"--duration", "1.5"}, "pdvcarga: bad value \"1.5\" for --duration\n" + tente},
        {{"--timeout", "0"}, "pdvcarga: bad value \"0\" for --timeout\n" + tente},
        {{"--reset", "1.5"}, "pdvcarga: bad value \"1.5\" for --reset\n" + tente},
        {{"--garbage", "nan"}, "pdvcarga: bad value \"nan\" for --garbage\n" + tente},
        {{"--flood", "-1"}, "pdvcarga: bad value \"-1\" for --flood\n" + tente},
        {{"--flood-addresses", "0"}, "pdvcarga: bad value \"0\" for --flood-addresses\n" + tente},
        {{"--print", "Serial1"}, "pdvcarga: bad value \"Serial1\" for --print\n" + tente},
        {{"--seed", "x"}, "pdvcarga: bad value \"x\" for --seed\n" + tente},
        {{"--port", "1", "extra"}, "pdvcarga: unexpected argument \"extra\"\n"},
        {{"--nonsense"}, "pdvcarga: unrecognized option '--nonsense'\n" + tente},
        {{"--port"}, "pdvcarga: option '--port' requires an argument\n" + tente},
        // An ambiguous prefix lists the options in the table's order.
        {{"--si", "1"},
         "pdvcarga: option '--si' is ambiguous; possibilities: '--silence' '--silence-ms' "
         "'--silent-scale' '--silent-scale-ms'\n" +
             tente},
        // The first fault ends the reading.
        {{"--sales", "x", "--nonsense"}, "pdvcarga: bad value \"x\" for --sales\n" + tente},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.argumentos.front());
        OpcoesCarga o;
        // The rows are read in one process and getopt keeps its position in globals, so each
        // reading has to start afresh or a later row would not see its own arguments.
        const Lido r = leCarga(c.argumentos, o);
        EXPECT_EQ(r.saida, kSaidaUso);
        EXPECT_EQ(r.erros, c.erros);
        EXPECT_EQ(r.saidaPadrao, "");
    }
}

TEST(Opcoes, AjudaNaSaidaPadraoEStatus0) {
    const struct {
        // Gives both programs one signature although their option types differ. Each lambda makes
        // its options locally and drops them, since only the status and the output matter here.
        std::function<Lido(std::vector<std::string>)> le;
        std::vector<std::string> argumentos;
        // Only the first and last lines are compared, so the options listed between them can
        // change without touching this test.
        std::string comeco, fim;
    } casos[] = {
        {[](std::vector<std::string> a) {
             OpcoesCarga o;
             return leCarga(std::move(a), o);
         },
         {"--port", "1", "-h", "--nonsense"},  // what follows the help is not read
         "usage: pdvcarga [options]\n",
         "  -h, --help             this text\n"},
        {[](std::vector<std::string> a) {
             Opcoes o;
             return leTerm(std::move(a), o);
         },
         {"--help", "extra"},
         "usage: pdvterm [options]\n",
         "Exit status: 0 done, 1 host not reached or connection lost, 2 bad usage,\n"
         "3 a wait timed out.\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.comeco);
        const Lido r = c.le(c.argumentos);
        // An empty status is not equal to 0, so this also tells "stop with success" from "carry
        // on".
        EXPECT_EQ(r.saida, 0);
        EXPECT_EQ(r.erros, "");
        EXPECT_EQ(r.saidaPadrao.substr(0, c.comeco.size()), c.comeco);
        // Stops the test first if the text is too short: the unsigned subtraction below would wrap
        // and substr would throw.
        ASSERT_GE(r.saidaPadrao.size(), c.fim.size());
        EXPECT_EQ(r.saidaPadrao.substr(r.saidaPadrao.size() - c.fim.size()), c.fim);
    }
}

TEST(Opcoes, PdvtermGuardaCadaValorNoSeuCampo) {
    Opcoes o;
    // --silent-scale and --no-status take no value, so the word after each must be read as the
    // next option. "+5" is accepted because leNumero takes a sign.
    const Lido r = leTerm({"--host",
                           "h",
                           "--port",
                           "7",
                           "--bind",
                           "127.0.0.9",
                           "--weight",
                           "00150",
                           "--silent-scale",
                           "--scale-delay",
                           "+5",
                           "--printer-dir",
                           "p",
                           "--keys",
                           "1<enter>",
                           "--key-delay",
                           "0",
                           "--settle",
                           "10",
                           "--connect-timeout",
                           "100",
                           "--no-status",
                           "-v"},
                          o);
    EXPECT_EQ(r.saida, std::nullopt) << r.erros;
    EXPECT_EQ(o.host, "h");
    EXPECT_EQ(o.porta, "7");
    EXPECT_EQ(o.local, "127.0.0.9");
    EXPECT_EQ(o.peso, "00150");
    EXPECT_TRUE(o.silenciosa);
    EXPECT_EQ(o.atrasoBalanca, 5);
    EXPECT_EQ(o.dirImpressoras, "p");
    EXPECT_EQ(o.teclas, "1<enter>");
    // Stays empty because no script was named, which is different from naming one with an empty
    // text.
    EXPECT_EQ(o.roteiro, std::nullopt);
    EXPECT_EQ(o.intervaloTeclas, 0);
    EXPECT_EQ(o.assentamento, 10);
    EXPECT_EQ(o.prazoConexao, 100);
    EXPECT_TRUE(o.semStatus);
    EXPECT_TRUE(o.verboso);

    // The script goes in a second reading because --keys and --script refuse each other. Its "-"
    // is stored as given, and the long --verbose sets the same field as -v above.
    Opcoes s;
    EXPECT_EQ(leTerm({"--script", "-", "--verbose"}, s).saida, std::nullopt);
    EXPECT_EQ(s.roteiro, "-");
    EXPECT_TRUE(s.verboso);
}

TEST(Opcoes, PdvtermRecusaDizOQueEDesisteComStatus2) {
    const std::string tente = "Try 'pdvterm --help'.\n";
    // The clash between --keys and --script concerns two options that are each valid alone, and
    // its message has no hint to try the help.
    const struct {
        std::vector<std::string> argumentos;
        std::string erros;
    } casos[] = {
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
    for (const auto& c : casos) {
        SCOPED_TRACE(c.argumentos.front());
        Opcoes o;
        // The options are fresh for each row, so the clash of --keys and --script in one row
        // cannot affect the next.
        const Lido r = leTerm(c.argumentos, o);
        EXPECT_EQ(r.saida, kSaidaUso);
        EXPECT_EQ(r.erros, c.erros);
    }
}

}  // namespace
}  // namespace pdvterm
