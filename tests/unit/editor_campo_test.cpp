#include "terminal/editor_campo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/comandos_tela.h"
#include "terminal/terminais.h"
#include "tests/common/fakes.h"

namespace {

using namespace std::string_literals;

const std::string NUL = "\0"s;
const std::string STX = "\x02";
const std::string ETX = "\x03";
const std::string BS = "\x08";
const std::string ESC = "\x1b";
const std::string APAGA = "\x08 \x08";  // BS, space, BS

/// Terminal 2 is current; terminal 1 is connected too, so a stray send shows.
struct Bancada {
    Bancada() {
        sockets.sockets[1].conectado = true;
        sockets.sockets[2].conectado = true;
        tabela.terminalAtual = 2;
        tabela.terminais[2].quantidade = "antes";
    }

    /// Hands each character of `teclas` to the editor as one key; one result
    /// digit per key.
    std::string digita(const std::string& teclas) {
        std::string r;
        for (char k : teclas) {
            tabela.tecla.assign(1, k);
            r += std::to_string(editor.Gtrtecla());
        }
        return r;
    }

    TabelaTerminais tabela;
    FakeSockets sockets;
    ComandosTela tela{tabela, sockets};
    EditorCampo editor{tabela, tela};
};

struct Caso {
    const char* nome;
    std::string mascara;
    std::string teclas;      // one key per character
    std::string resultados;  // Gtrtecla's answer to each key
    std::vector<std::string> envios;
    std::string campo;
    int posicao;
    int editando;
    std::string tecla;  // what `tecla` holds after the last key
    std::string quantidade = "antes";
};

TEST(Editor, MascarasETeclas) {
    const std::vector<std::string> d1234 = {"1", "2", "3", "4"};
    const Caso casos[] = {
        // "9": digits and "/" are taken and echoed; a full mask ends the field.
        {"9 fills", "9999", "1234", "0001", d1234, "1234", 5, 0, "4"},
        {"9 key ranges",
         "9999",
         "/:.Aa "s + STX + ETX +
             "\xe9"
             "09",
         "00000000000",
         {"/", "0", "9"},
         "/09",
         4,
         1,
         "9"},
        {"9 CR later", "9999", "12\r", "001", {"1", "2"}, "12", 3, 0, "\r"},
        {"CR first", "9999", "\r", "1", {}, "", 1, 0, "\r"},
        // "*": digits only, echoed as stars.
        {"* one", "****", "7", "0", {"*"}, "7", 2, 1, "*"},
        {"* key ranges", "****", "/:.A 1234", "000000001", {"*", "*", "*", "*"}, "1234", 5, 0, "*"},
        // "A": capital letters only.
        {"A key ranges", "AA", "a@[1/.AZ", "00000001", {"A", "Z"}, "AZ", 3, 0, "Z"},
        // "X": any character but the four control keys.
        {"X any",
         "XXXXXX",
         STX + ETX + ".a\xe9 ",
         "000001",
         {STX, ETX, ".", "a", "\xe9", " "},
         STX + ETX + ".a\xe9 ",
         7,
         0,
         " "},
        // Mask characters are compared with case: "x" and "a" take nothing.
        {"x lower case", "x", "xXa1", "0000", {}, "", 1, 1, "1"},
        {"a lower case", "a", "aA1", "000", {}, "", 1, 1, "1"},
        // A mask that begins with a separator takes no key.
        {"starts with /", "/99", "1/.A"s + STX + "\r", "000001", {}, "", 1, 0, "\r"},
        {"starts with .", ".99", "1." + ESC, "001", {}, ESC, 1, 0, ESC},
        // ETX: raw input collected without echo up to ETX; STX dropped.
        {"ETX answer", ETX, STX + "012" + ETX, "00001", {}, "012", 1, 0, ETX, "012"},
        {"ETX collects",
         ETX,
         "0" + STX + "A./\xe9" + NUL + BS + "1" + ETX,
         "0000000001",
         {},
         "0A./\xe9"
         "1",
         1,
         0,
         ETX,
         "0A./\xe9"
         "1"},
        {"ETX keeps 16 characters",
         ETX,
         STX + "0123456789ABCDEFGHIJ" + STX + ETX,
         "00000000000000000000001",
         {},
         "0123456789ABCDEF",
         1,
         0,
         ETX,
         "0123456789ABCDEF"},
        {"ETX CR", ETX, "12\r", "001", {}, "12", 1, 0, "\r"},
        {"ETX ESC", ETX, "12" + ESC, "001", {}, ESC, 1, 0, ESC},
        // ESC: at the first position it abandons the field; later it erases it.
        {"ESC first", "9999", ESC, "1", {}, ESC, 1, 0, ESC},
        {"ESC later", "9999", "12" + ESC, "000", {"1", "2", APAGA, APAGA}, "", 1, 1, APAGA},
        {"ESC later twice",
         "9999",
         "12" + ESC + ESC,
         "0001",
         {"1", "2", APAGA, APAGA},
         ESC,
         1,
         0,
         ESC},
        // BS.
        {"BS at 1", "9999", BS, "0", {}, "", 1, 1, BS},
        {"BS after digits", "9999", "12" + BS, "000", {"1", "2", APAGA}, "1", 2, 1, APAGA},
        {"BS down to 1",
         "9999",
         "12" + BS + BS + BS,
         "00000",
         {"1", "2", APAGA, APAGA},
         "",
         1,
         1,
         BS},
        // NUL never changes anything and is left in tecla.
        {"NUL first", "9999", NUL, "0", {}, "", 1, 1, NUL},
        {"NUL later", "9999", "1" + NUL, "00", {"1"}, "1", 2, 1, NUL},
        // Written separators: one per key, stored in campo.
        {"99/99 two", "99/99", "12", "00", {"1", "2", "/"}, "12/", 4, 1, "/"},
        {"99/99 full", "99/99", "1234", "0001", {"1", "2", "/", "3", "4"}, "12/34", 6, 0, "4"},
        {"99/99 BS", "99/99", "123" + BS, "0000", {"1", "2", "/", "3", APAGA}, "12/", 4, 1, APAGA},
        {"99/99 BS over /",
         "99/99",
         "123" + BS + BS,
         "00000",
         {"1", "2", "/", "3", APAGA, BS, APAGA},
         "1",
         2,
         1,
         APAGA},
        {"99/99 BS over / retyped",
         "99/99",
         "123" + BS + BS + "5",
         "000000",
         {"1", "2", "/", "3", APAGA, BS, APAGA, "5", "/"},
         "15/",
         4,
         1,
         "/"},
        {"99/99 BS right after /",
         "99/99",
         "12" + BS,
         "000",
         {"1", "2", "/", BS, APAGA},
         "1",
         2,
         1,
         APAGA},
        {"99/99 ESC",
         "99/99",
         "123" + ESC,
         "0000",
         {"1", "2", "/", "3", APAGA, APAGA, APAGA, APAGA},
         "",
         1,
         1,
         APAGA},
        {"one separator per key", "9./9", "12\r", "001", {"1", "."}, "1.", 3, 0, "\r"},
        // A separator in the last position is written, the field stays open.
        {"99. two", "99.", "12", "00", {"1", "2", "."}, "12.", 4, 1, "."},
        {"99. later keys ignored",
         "99.",
         ".123A./"s + STX + ETX + NUL,
         "0000000000",
         {"1", "2", "."},
         "12.",
         4,
         1,
         NUL},
        {"99. CR", "99.", "12\r", "001", {"1", "2", "."}, "12.", 4, 0, "\r"},
        {"99. BS", "99.", "12" + BS, "000", {"1", "2", ".", BS, APAGA}, "1", 2, 1, APAGA},
        // Keys after the field has ended still act on its mask, text and position.
        {"idle CR", "9999", "1234\r", "00011", d1234, "1234", 5, 0, "\r"},
        {"idle digit past end", "9999", "12345", "00010", d1234, "1234", 5, 0, "5"},
        {"idle ESC",
         "9999",
         "1234" + ESC,
         "00010",
         {"1", "2", "3", "4", APAGA, APAGA, APAGA, APAGA},
         "",
         1,
         0,
         APAGA},
        {"idle ESC ESC",
         "9999",
         "1234" + ESC + ESC,
         "000101",
         {"1", "2", "3", "4", APAGA, APAGA, APAGA, APAGA},
         ESC,
         1,
         0,
         ESC},
        {"idle BS", "9999", "1234" + BS, "00010", {"1", "2", "3", "4", APAGA}, "123", 4, 0, APAGA},
        {"idle digit after CR", "9999", "12\r3", "0010", {"1", "2", "3"}, "123", 4, 0, "3"},
        // Decimal alignment against the mask's ".".
        {"align 7.", "999.99", "7.", "00", {"7", BS, "  7", "."}, "  7.", 5, 1, "."},
        {"align 7.25",
         "999.99",
         "7.25",
         "0001",
         {"7", BS, "  7", ".", "2", "5"},
         "  7.25",
         7,
         0,
         "5"},
        {"align . first", "999.99", ".", "0", {"   ", "."}, "   .", 5, 1, "."},
        {"align 12.", "999.99", "12.", "000", {"1", "2", BS, BS, " 12", "."}, " 12.", 5, 1, "."},
        {"integer part full",
         "999.99",
         "123.4",
         "00000",
         {"1", "2", "3", ".", "4"},
         "123.4",
         6,
         1,
         "4"},
        {"second . ignored", "999.99", "7..", "000", {"7", BS, "  7", "."}, "  7.", 5, 1, "."},
        {"align then BS",
         "999.99",
         "7." + BS + "5",
         "0000",
         {"7", BS, "  7", ".", BS, APAGA, "5", "."},
         "  5.",
         5,
         1,
         "."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Bancada b;
        ASSERT_EQ(b.editor.Gget(c.mascara), 1);
        EXPECT_EQ(b.digita(c.teclas), c.resultados);
        EXPECT_EQ(b.sockets.enviados[2], c.envios);
        EXPECT_TRUE(b.sockets.enviados[1].empty());
        const Terminal& t = b.tabela.terminais[2];
        EXPECT_EQ(t.campo, c.campo);
        EXPECT_EQ(t.posicao, c.posicao);
        EXPECT_EQ(t.editando, c.editando);
        EXPECT_EQ(t.formatoCampo, c.mascara);
        EXPECT_EQ(b.tabela.tecla, c.tecla);
        EXPECT_EQ(t.quantidade, c.quantidade);
    }
}

TEST(Editor, GgetSoComecaCampoInativo) {
    Bancada b;
    Terminal& t = b.tabela.terminais[2];
    t.campo = "velho";
    EXPECT_EQ(b.editor.Gget("9999"), 1);
    EXPECT_EQ(t.formatoCampo, "9999");
    EXPECT_EQ(t.campo, "");
    EXPECT_EQ(t.posicao, 1);
    EXPECT_EQ(t.editando, 1);

    b.digita("12");
    EXPECT_EQ(b.editor.Gget("AAAA"), 0);
    EXPECT_EQ(t.formatoCampo, "9999");
    EXPECT_EQ(t.campo, "12");
    EXPECT_EQ(t.posicao, 3);
    EXPECT_EQ(t.editando, 1);

    b.digita("\r");
    EXPECT_EQ(b.editor.Gget("AAAA"), 1);
    EXPECT_EQ(t.formatoCampo, "AAAA");
    EXPECT_EQ(t.campo, "");
    EXPECT_EQ(t.posicao, 1);
    // Starting a field sends nothing.
    EXPECT_EQ(b.sockets.enviados[2], (std::vector<std::string>{"1", "2"}));
}

TEST(Editor, RespostaSemFimNaoCresceEOCampoDevolveAMemoria) {
    // A megabyte under the ETX mask with no ETX: 16 characters are kept and
    // nothing is sent.
    Bancada b;
    Terminal& t = b.tabela.terminais[2];
    b.editor.Gget(ETX);
    for (int k = 0; k < (1 << 20); ++k) {
        b.tabela.tecla.assign(1, static_cast<char>('0' + k % 10));
        ASSERT_EQ(b.editor.Gtrtecla(), 0);
    }
    EXPECT_EQ(t.campo, "0123456789012345");
    EXPECT_LE(t.campo.capacity(), 64u);
    EXPECT_TRUE(b.sockets.enviados[2].empty());
    EXPECT_EQ(b.digita(ETX), "1");
    EXPECT_EQ(t.quantidade, "0123456789012345");
    // The memory of a text grown large is given back when a field starts,
    // when ESC empties a field and when ESC abandons one.
    const std::string grande(std::size_t{1} << 20, 'x');
    t.campo = grande;
    ASSERT_EQ(b.editor.Gget("9999"), 1);
    EXPECT_LE(t.campo.capacity(), 64u);
    b.digita("12");
    t.campo = grande;
    EXPECT_EQ(b.digita(ESC), "0");
    EXPECT_EQ(t.campo, "");
    EXPECT_LE(t.campo.capacity(), 64u);
    t.campo = grande;
    EXPECT_EQ(b.digita(ESC), "1");
    EXPECT_EQ(t.campo, ESC);
    EXPECT_LE(t.campo.capacity(), 64u);
}

TEST(Editor, TeclasAntesDoPrimeiroGgetAposReset) {
    Bancada b;
    b.editor.Gget("9999");
    b.digita("12");
    b.tabela.ZeraTerminal(2);  // posicao 0, the old mask and text stay
    EXPECT_EQ(b.digita("1" + BS), "00");
    EXPECT_EQ(b.tabela.terminais[2].campo, "12");
    EXPECT_EQ(b.digita(ESC), "0");  // not at position 1: empties, sends nothing
    EXPECT_EQ(b.tabela.terminais[2].campo, "");
    EXPECT_EQ(b.tabela.terminais[2].posicao, 0);
    EXPECT_EQ(b.digita("\r"), "1");
    EXPECT_EQ(b.sockets.enviados[2], (std::vector<std::string>{"1", "2"}));
}

TEST(Editor, CadaTerminalTemSeuCampo) {
    Bancada b;
    b.tabela.terminalAtual = 1;
    b.editor.Gget("9999");
    b.digita("1");
    b.tabela.terminalAtual = 2;
    b.editor.Gget("****");
    b.digita("23");
    b.tabela.terminalAtual = 1;
    b.digita("4");
    EXPECT_EQ(b.tabela.terminais[1].campo, "14");
    EXPECT_EQ(b.tabela.terminais[1].posicao, 3);
    EXPECT_EQ(b.tabela.terminais[2].campo, "23");
    EXPECT_EQ(b.tabela.terminais[2].posicao, 3);
    EXPECT_EQ(b.sockets.enviados[1], (std::vector<std::string>{"1", "4"}));
    EXPECT_EQ(b.sockets.enviados[2], (std::vector<std::string>{"*", "*"}));
}

}  // namespace
