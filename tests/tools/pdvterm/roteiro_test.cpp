// The simulator's script reader: key texts, directives, comments and the
// errors it reports.

#include "tools/pdvterm/roteiro.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ferramentas::pdvterm {
namespace {

// Feeds key texts to leTeclas and whole scripts to leRoteiro, then compares the steps they return,
// or the message of the ErroRoteiro they throw, with tables of expected values. A step's tipo
// tells which field holds the argument: texto for keys and titles, numero for times and counts.
// Both readers take the same key notation, but a # starts a comment only in a script. The tests
// share no state, so a new case is usually one more row.
TEST(Roteiro, TextosDeTeclas) {
    // The first string is what a user types, so "101\\r" holds a backslash and an r; the second
    // holds the bytes expected, here a real CR. "\x02" stands apart from "01234" because a C++ hex
    // escape would swallow the digits after it.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"1234", "1234"},
        {"101\\r", "101\r"},
        {"101<enter>", "101\r"},
        {"<Enter><ESC>", "\r\x1b"},
        {"\\e<esc>\\b<bs>\\t\\n<lf>", "\x1b\x1b\b\b\t\n\n"},
        {"<stx>01234<etx><enq>",
         "\x02"
         "01234\x03\x05"},
        {"\\x41\\\\\\<enter>", "A\\<enter>"},
        {"a<1>c < d <a-b> <", "a<1>c < d <a-b> <"},  // not a name: typed as it is
    };
    for (const auto& [texto, bytes] : casos) {
        SCOPED_TRACE(texto);
        const std::vector<Passo> p = leTeclas(texto);
        // Plain characters, escapes and named keys join into a single step. This must be an
        // ASSERT, since p[0] is read next.
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].tipo, Passo::Tipo::Teclas);
        EXPECT_EQ(p[0].texto, bytes);
    }
    // A pause cuts the text in two: keys "12", a step with 500 in numero, then keys "3".
    const std::vector<Passo> p = leTeclas("12<pause 500>3");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].texto, "12");
    EXPECT_EQ(p[1].tipo, Passo::Tipo::Pausa);
    EXPECT_EQ(p[1].numero, 500);
    EXPECT_EQ(p[2].texto, "3");
}

TEST(Roteiro, Diretivas) {
    // The send line ends in a typed \r, which is a key, and then a real CR LF, which is only the
    // line end. The last line has no line end and still gives a step.
    const std::vector<Passo> p = leRoteiro(
        "# a sale\n"
        "\n"
        "wait \"OPERADOR: \"\n"
        "keys 1234\n"
        "  send 101\\r\r\n"
        "sleep 200\n"
        "timeout 3000\n"
        "wait-asks 2\n"
        "screen after login\n"
        "weight 00150\n"
        "scale off\n"
        "wait VENDA FINALIZADA");
    using T = Passo::Tipo;
    const std::vector<std::tuple<T, std::string, long, int>> esperado = {
        {T::Espera, "OPERADOR: ", 0, 3}, {T::Teclas, "1234", 0, 4},
        {T::Envia, "101\r", 0, 5},       {T::Pausa, "", 200, 6},
        {T::Prazo, "", 3000, 7},         {T::EsperaPedidos, "", 2, 8},
        {T::Tela, "after login", 0, 9},  {T::Peso, "00150", 0, 10},
        {T::Balanca, "", 0, 11},         {T::Espera, "VENDA FINALIZADA", 0, 12},
    };
    ASSERT_EQ(p.size(), esperado.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(std::make_tuple(p[i].tipo, p[i].texto, p[i].numero, p[i].linha), esperado[i])
            << "step " << i;
    }
}

TEST(Roteiro, ComentariosNoFimDaLinhaECerquilhaComoTexto) {
    using T = Passo::Tipo;
    struct Caso {
        const char* linha;
        std::vector<std::tuple<T, std::string, long>> passos;
    };
    // In keys "\"#" the escaped quote is typed and leaves the quotes open, so the # is text too
    // and the result is "#.
    const Caso casos[] = {
        // A comment after the text, blanks or tabs before it dropped.
        {"wait \"OPERADOR: \"        # until some row", {{T::Espera, "OPERADOR: ", 0}}},
        {"screen after the sale    # print the screen now", {{T::Tela, "after the sale", 0}}},
        {"keys 0001\t# a tab before the comment", {{T::Teclas, "0001", 0}}},
        {"keys 3<enter>#no blank before it", {{T::Teclas, "3\r", 0}}},
        {"sleep 200 # ms", {{T::Pausa, "", 200}}},
        {"wait-asks 2 # in all", {{T::EsperaPedidos, "", 2}}},
        {"scale off # silent", {{T::Balanca, "", 0}}},
        {"screen # no title", {{T::Tela, "", 0}}},
        // Inside double quotes a # is text, and so are the blanks.
        {"wait \"No #1\"", {{T::Espera, "No #1", 0}}},
        {"screen \"sale #2\"   # the second", {{T::Tela, "sale #2", 0}}},
        {"keys \"1 # 2 \" # typed with its blanks", {{T::Teclas, "1 # 2 ", 0}}},
        {"weight \"#\"", {{T::Peso, "#", 0}}},
        // Key texts take \# and \x23; an escaped quote opens no quote.
        {"keys 12\\#3 # the key #", {{T::Teclas, "12#3", 0}}},
        {"send \\x23\\r # one block", {{T::Envia, "#\r", 0}}},
        {"keys \"\\\"#\" # a quote inside the quotes", {{T::Teclas, "\"#", 0}}},
        {"keys \\\"# the quote is typed, the rest is a comment", {{T::Teclas, "\"", 0}}},
        // Lines of only a comment.
        {"# a comment", {}},
        {"   # an indented comment", {}},
        {"#", {}},
        {"\t#\r", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linha);
        const std::vector<Passo> p = leRoteiro(c.linha);
        // For a line of only a comment this is the whole check: no steps, and the loop doesn't
        // run.
        ASSERT_EQ(p.size(), c.passos.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(std::make_tuple(p[i].tipo, p[i].texto, p[i].numero), c.passos[i]);
        }
    }
    // --keys is a key text alone: there a # is a key like any other.
    const std::vector<Passo> p = leTeclas("1#2 # 3");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].texto, "1#2 # 3");
}

TEST(Roteiro, ErrosDizemALinha) {
    // In the last row \" doesn't close the quote, so the # after it starts no comment and the line
    // ends with the quote still open.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"keys 1\nfly away", "line 2: unknown directive \"fly\""},
        {"keys <entr>", "line 1: unknown key <entr>"},
        {"keys \\q", "line 1: unknown escape \\q"},
        {"keys \\x4", "line 1: \\x needs two hexadecimal digits"},
        {"sleep soon", "line 1: sleep must be a whole number, not \"soon\""},
        {"scale maybe", "line 1: scale takes on or off"},
        {"wait", "line 1: wait needs a text"},
        {"wait # nothing but a comment", "line 1: wait needs a text"},
        {"keys 1\nwait \"OPERADOR: # not closed", "line 2: a double quote is not closed"},
        {"keys \"1\\\" # the quote is escaped", "line 1: a double quote is not closed"},
    };
    for (const auto& [roteiro, msg] : casos) {
        SCOPED_TRACE(roteiro);
        try {
            leRoteiro(roteiro);
            // Reached only if the script was accepted; without it such a row would pass unchecked.
            ADD_FAILURE() << "no error";
        } catch (const ErroRoteiro& e) {
            EXPECT_EQ(std::string(e.what()), msg);
        }
    }
}

}  // namespace
}  // namespace ferramentas::pdvterm
