// The simulator's own logic: the pass-through frame extractor and the port
// selectors, the devices on the terminal's ports, the script reader, the
// emulated screen, and bytes written out for messages.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "tools/lib/perifericos.h"
#include "tools/lib/quadros.h"
#include "tools/lib/visivel.h"
#include "tools/pdvterm/roteiro.h"
#include "tools/pdvterm/tela_virtual.h"

namespace pdvterm {
namespace {

using Quadros = std::vector<std::pair<Porta, std::string>>;

// One stream from the host and how it must be divided: tela is what remains for the screen once
// the frames are taken out, and quadros the frames in order, each with its port and body.
struct Caso {
    const char* nome;
    std::string entrada;
    std::string tela;
    Quadros quadros;
};

// Feeds `pedacos` in order and gathers what came out.
std::pair<std::string, Quadros> separa(const std::vector<std::string_view>& pedacos) {
    // One extractor takes all the pieces, since a sequence cut between two of them can be
    // recognised only from what it remembers.
    ExtratorQuadros x;
    std::string tela;
    Quadros quadros;
    for (std::string_view p : pedacos) {
        Separado s = x.alimenta(p);
        // Joined across the calls, because bytes held back from one piece may come out with a
        // later one. Which call released them is left to the test on retention below.
        tela += s.tela;
        for (Quadro& q : s.quadros) quadros.emplace_back(q.porta, std::move(q.corpo));
    }
    return {tela, quadros};
}

const std::vector<Caso>& casos() {
    // A frame is a port selector, ESC [ ? 24 and then h for serial 0, r for serial 1 or l for
    // parallel, followed by ESC [ 5 i, the body and ESC [ 4 i. So "A", a parallel frame holding
    // "QTD:3\n\r" and "B" give the screen "AB" and one frame. Built once and returned by
    // reference, which keeps views into the inputs valid.
    static const std::vector<Caso> c = {
        {"plain text", "OPERADOR: ", "OPERADOR: ", {}},
        {"other sequences pass",
         "\x1b[H\x1b[JOPERADOR: \x1b[02;01H\x1b[K",
         "\x1b[H\x1b[JOPERADOR: \x1b[02;01H\x1b[K",
         {}},
        {"scale request", "\x1b[?24h\x1b[5i\x05\x1b[4i", "", {{Porta::Serial0, "\x05"}}},
        {"print on serial 1",
         "\x1b[?24r\x1b[5iVENDA FINALIZADA\r\n\r\x1b[4i",
         "",
         {{Porta::Serial1, "VENDA FINALIZADA\r\n\r"}}},
        {"frame between screen text",
         "A\x1b[?24l\x1b[5iQTD:3\n\r\x1b[4iB",
         "AB",
         {{Porta::Paralela, "QTD:3\n\r"}}},
        {"near misses of the end stay in the body",
         "\x1b[?24r\x1b[5ix\x1b[4jy\x1b\x1b[4i",
         "",
         {{Porta::Serial1, "x\x1b[4jy\x1b"}}},
        {"a selector inside a body is body",
         "\x1b[?24h\x1b[5i\x1b[?24r\x1b[4i",
         "",
         {{Porta::Serial0, "\x1b[?24r"}}},
        {"lookalikes are screen output",
         "\x1b[?25h\x1b[?24x\x1b[5m\x1b[4i",
         "\x1b[?25h\x1b[?24x\x1b[5m\x1b[4i",
         {}},
        {"an ESC before a frame is screen output",
         "\x1b\x1b[?24h\x1b[5i\x05\x1b[4i",
         "\x1b",
         {{Porta::Serial0, "\x05"}}},
        {"frames back to back, each with its port",
         "\x1b[?24h\x1b[5i\x05\x1b[4i\x1b[H\x1b[JAGUARDANDO PESO...\x1b[?24l\x1b[5i1\n\r\x1b[4i",
         "\x1b[H\x1b[JAGUARDANDO PESO...",
         {{Porta::Serial0, "\x05"}, {Porta::Paralela, "1\n\r"}}},
        {"the port stays chosen for a later frame",
         "\x1b[?24r\x1b[5ia\x1b[4i\x1b[5ib\x1b[4i",
         "",
         {{Porta::Serial1, "a"}, {Porta::Serial1, "b"}}},
        {"empty body", "\x1b[?24l\x1b[5i\x1b[4i", "", {{Porta::Paralela, ""}}},
    };
    return c;
}

TEST(ExtratorQuadros, InteiroCortadoEmCadaByteEByteAByte) {
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.nome);
        const std::string_view e = c.entrada;
        EXPECT_EQ(separa({e}), std::make_pair(c.tela, c.quadros));
        // Runs over the cuts that leave both parts non-empty. The scale request has 15 bytes, 6
        // for the selector, 4 to open, 1 of body and 4 to close, so it is cut in 14 places.
        for (std::size_t i = 1; i < e.size(); ++i) {
            SCOPED_TRACE("split at " + std::to_string(i));
            EXPECT_EQ(separa({e.substr(0, i), e.substr(i)}), std::make_pair(c.tela, c.quadros));
        }
        // Feeding single bytes puts a cut at every position at once, so what is remembered must
        // survive many calls in a row. The views point into c.entrada, which outlives them.
        std::vector<std::string_view> bytes;
        bytes.reserve(e.size());
        for (std::size_t i = 0; i < e.size(); ++i) bytes.push_back(e.substr(i, 1));
        EXPECT_EQ(separa(bytes), std::make_pair(c.tela, c.quadros));
    }
}

TEST(ExtratorQuadros, SoRetemOQueAindaPodeAbrirUmQuadro) {
    // Keeps the screen text of each call apart, since joining the two would hide bytes held back
    // too long or released too soon.
    struct Retido {
        std::string primeiro, telaPrimeiro, segundo, telaSegundo;
    };
    // In the first row ESC [ is held because a selector may follow; the K settles that it is not
    // one, and the whole sequence comes out in the second call. In the last row a second ESC
    // proves the first opens nothing, so the first is released and the second is held in its
    // place.
    const std::vector<Retido> casos = {
        {"abc\x1b[", "abc", "K", "\x1b[K"}, {"\x1b[?24", "", "x", "\x1b[?24x"},
        {"\x1b[4", "\x1b[4", "i", "i"},  // MC 4 outside a frame opens nothing
        {"\x1b[5", "", "m", "\x1b[5m"},     {"x\x1b", "x", "\x1b", "\x1b"},
    };
    for (const Retido& r : casos) {
        SCOPED_TRACE(r.primeiro);
        ExtratorQuadros x;
        EXPECT_EQ(x.alimenta(r.primeiro).tela, r.telaPrimeiro);
        EXPECT_EQ(x.alimenta(r.segundo).tela, r.telaSegundo);
    }
}

TEST(ExtratorQuadros, CorpoSoSaiQuandoOQuadroAcaba) {
    ExtratorQuadros x;
    // The opening alone delivers nothing; the body is kept until the end sequence, and emPassagem
    // reports that a frame is open.
    EXPECT_TRUE(x.alimenta("\x1b[?24r\x1b[5iVENDA").quadros.empty());
    EXPECT_TRUE(x.emPassagem());
    // Inside a frame ESC [ 4 may be the start of the end, so it is held. The "i" of the next call
    // completes it, and "OK" after it goes to the screen.
    EXPECT_TRUE(x.alimenta(" FINALIZADA\x1b[4").quadros.empty());
    const Separado s = x.alimenta("iOK");
    ASSERT_EQ(s.quadros.size(), 1u);
    EXPECT_EQ(s.quadros[0].corpo, "VENDA FINALIZADA");
    EXPECT_EQ(s.tela, "OK");
    EXPECT_FALSE(x.emPassagem());
}

TEST(ExtratorQuadros, QuadroDeCadaPortaComoOHostEnviaESaiInteiro) {
    const struct {
        Porta porta;
        const char* seletor;
    } casos[] = {
        {Porta::Serial0, "\x1b[?24h"},
        {Porta::Serial1, "\x1b[?24r"},
        {Porta::Paralela, "\x1b[?24l"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(nomePorta(c.porta)));
        EXPECT_EQ(seletorPorta(c.porta), c.seletor);
        // The expected bytes are spelled out, so a mistake shared by quadro and the extractor
        // could not cancel itself out in the reading below.
        EXPECT_EQ(quadro(c.porta, "QTD:3\n\r"), std::string(c.seletor) + "\x1b[5iQTD:3\n\r\x1b[4i");
        // A frame goes to the port its selector names, whatever came before.
        ExtratorQuadros x;
        // Leaves the extractor on a port other than c.porta: serial 1 when serial 0 is being
        // tried, serial 0 otherwise. A selector that was ignored would then send "b" to the wrong
        // port.
        x.alimenta(quadro(c.porta == Porta::Serial0 ? Porta::Serial1 : Porta::Serial0, "a"));
        const Separado s = x.alimenta(quadro(c.porta, "b"));
        EXPECT_EQ(s.tela, "");
        ASSERT_EQ(s.quadros.size(), 1u);
        EXPECT_EQ(s.quadros[0].porta, c.porta);
        EXPECT_EQ(s.quadros[0].corpo, "b");
    }
}

class PerifericosDoTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name in the path keeps the tests of this fixture out of each other's files.
        dir_ =
            std::filesystem::temp_directory_path() /
            ("pdvterm_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run may have left the same directory behind, and its files would upset the
        // comparisons of content and the check that serial1.txt does not exist.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    // Runs after the test body has ended, when its local devices are already destroyed.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Reads in binary so that line ends arrive as written. A file that is missing gives an empty
    // text, just like an empty file, so absence has to be checked with exists. The tests call this
    // while the printers are still alive, so the bytes must have reached the file by the time
    // entrega returns.
    std::string arquivo(const char* nome) const {
        std::ifstream f(dir_ / nome, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
};

TEST_F(PerifericosDoTerminal, BalancaSoRespondeEnqNaSerial0) {
    // The scale is made first because the peripherals use this very object: changing it later
    // through defineSilenciosa changes what entrega answers.
    Balanca balanca("01234", false);
    Perifericos p(balanca, dir_);

    Entrega e = p.entrega({Porta::Serial0, "\x05"});
    EXPECT_TRUE(e.pedidoBalanca);
    // The reply is the weight between STX (0x02) and ETX (0x03). The literal is split so that the
    // digits of the weight do not join the escape.
    EXPECT_EQ(e.resposta, std::optional<std::string>("\x02"
                                                     "01234\x03"));

    balanca.defineSilenciosa(true);
    e = p.entrega({Porta::Serial0, "\x05"});
    EXPECT_TRUE(e.pedidoBalanca);
    // A silent scale still receives the request and counts it, which is why pedidos gives 2, but
    // there is no reply to send.
    EXPECT_FALSE(e.resposta);
    EXPECT_EQ(balanca.pedidos(), 2);

    // ENQ on another port, or more than ENQ on serial 0, is something to print.
    balanca.defineSilenciosa(false);
    EXPECT_FALSE(p.entrega({Porta::Serial1, "\x05"}).pedidoBalanca);
    EXPECT_FALSE(p.entrega({Porta::Serial0, "\x05\x05"}).resposta);
    EXPECT_EQ(balanca.pedidos(), 2);
    EXPECT_EQ(arquivo("serial1.txt"), "\x05");
    EXPECT_EQ(arquivo("serial0.txt"), "\x05\x05");
}

TEST_F(PerifericosDoTerminal, CadaImpressoraAnexaOsBytesCrusAoSeuArquivo) {
    Balanca balanca("01234", false);
    Perifericos p(balanca, dir_);
    p.entrega({Porta::Serial0, "VENDA FINALIZADA\r\n\r"});
    // This request falls between two prints on the same port and must leave no byte in
    // serial0.txt.
    p.entrega({Porta::Serial0, "\x05"});
    p.entrega({Porta::Serial0, "QTD:1.234\n\r"});
    p.entrega({Porta::Paralela, "PRODUTO: A\xc7\xdA\r\n\r"});
    EXPECT_EQ(arquivo("serial0.txt"), "VENDA FINALIZADA\r\n\rQTD:1.234\n\r");
    EXPECT_EQ(arquivo("parallel.txt"), "PRODUTO: A\xc7\xdA\r\n\r");
    // A printer's file comes into being with its first print, so a port that was not used leaves
    // none.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "serial1.txt"));
    // The line end, here "\n\r", is not part of the last line.
    EXPECT_EQ(p.impressora(Porta::Serial0).ultimaLinha(), "QTD:1.234");
    // The parallel port printed last; the value covers the ports together, while ultimaLinha
    // belongs to one printer.
    EXPECT_EQ(p.ultimaImpressa(), Porta::Paralela);
}

TEST(Roteiro, TextosDeTeclas) {
    // Names in angle brackets ignore case, and a backslash makes the next backslash or bracket
    // literal: \x41\\\<enter> is read as A, one backslash and the plain text <enter>. Brackets
    // such as <1> or <a-b> stay as typed, but <entr> is refused, as the test on errors shows.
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
        // Neighbouring characters, escapes and names merge into one step, however many there are.
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].tipo, Passo::Tipo::Teclas);
        EXPECT_EQ(p[0].texto, bytes);
    }
    // A pause cannot be part of the bytes, so it cuts the keys into separate steps: "12", a wait
    // of 500, then "3".
    const std::vector<Passo> p = leTeclas("12<pause 500>3");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].texto, "12");
    EXPECT_EQ(p[1].tipo, Passo::Tipo::Pausa);
    EXPECT_EQ(p[1].numero, 500);
    EXPECT_EQ(p[2].texto, "3");
}

TEST(Roteiro, Diretivas) {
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
    // Must stop the test on a mismatch, because the loop indexes esperado by the length of p.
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
    // A # outside quotes ends the line's text even with no blank before it, so "keys 3<enter>#no"
    // types 3 and a CR. The comment is found before the directive reads its argument, which is why
    // "sleep 200 # ms" still has a whole number.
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
    // Each message opens with the line at fault, counted from 1. In the last row the backslash
    // takes the second quote as a character, so the opening quote is never closed; the # then
    // stands inside it and starts no comment.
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
            // Reached only when the script was accepted. An exception of another type is not
            // caught here and fails the test through GoogleTest.
            ADD_FAILURE() << "no error";
        } catch (const ErroRoteiro& e) {
            EXPECT_EQ(std::string(e.what()), msg);
        }
    }
}

TEST(Visivel, EscapesDasTeclasSemAmbiguidadeECorte) {
    const struct {
        // A std::string and not a pointer, because one row ends in a zero byte and has to carry
        // its length of 7.
        std::string bytes;
        // npos means no limit. The dots are added only when something was cut: "abc" with a limit
        // of 3 stays whole, and an empty text with a limit of 0 stays empty.
        std::size_t maximo;
        std::string texto;
    } casos[] = {
        {"OPERADOR: 12", std::string::npos, "OPERADOR: 12"},
        {"VENDA\r\n\r", std::string::npos, "VENDA\\r\\n\\r"},
        {"\x1b[H\x1b[J", std::string::npos, "\\e[H\\e[J"},
        // A backslash is doubled, so it never reads as an escape.
        {"a\\e\\x1B", std::string::npos, "a\\\\e\\\\x1B"},
        {"\x02"
         "01234\x03",
         std::string::npos, "\\x0201234\\x03"},
        {std::string("\b\t\x7f\x80\xC7\xff\0", 7), std::string::npos,
         "\\x08\\x09\\x7F\\x80\\xC7\\xFF\\x00"},
        {"abcd", 3, "abc..."},
        {"abc", 3, "abc"},
        {"\x1b[H", 1, "\\e..."},  // the limit counts bytes, not what they become
        {"a", 0, "..."},
        {"", 0, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(visivel(c.bytes, c.maximo), c.texto);
    }
}

TEST(TelaVirtual, LinhasCursorEPaginaDeCodigo) {
    TelaVirtual t;
    // ESC [ H moves to the top left and ESC [ J clears from there, so "lixo" must vanish. The next
    // sequence goes to row 2, column 1, counted from 1, and the four characters of "QTD:" leave
    // the cursor in column 5.
    t.alimenta("lixo\x1b[H\x1b[JPRODUTO: 101\x1b[02;01HQTD:");
    // Rows come without their trailing blanks, and the empty rows below the last text are left
    // out.
    EXPECT_EQ(t.linhasAparadas(), (std::vector<std::string>{"PRODUTO: 101", "QTD:"}));
    EXPECT_EQ(t.linhaCursor(), 2);
    EXPECT_EQ(t.colunaCursor(), 5);
    EXPECT_TRUE(t.mostra("PRODUTO: 1"));
    EXPECT_TRUE(t.mostra("QTD: "));  // the blanks after a row's text count
    EXPECT_FALSE(t.mostra("OPERADOR"));

    t.alimenta("\x1b[H\x1b[J\xc7\x80\x9b!");  // 0x9B is a character here, not CSI
    // The bytes are read as code page 1252 and returned as UTF-8: 0xC7 becomes C3 87, 0x80 E2 82
    // AC and 0x9B E2 80 BA. The single row also shows that the clearing removed the old second
    // one.
    EXPECT_EQ(t.linhasAparadas(), (std::vector<std::string>{"\xc3\x87\xe2\x82\xac\xe2\x80\xba!"}));
}

}  // namespace
}  // namespace pdvterm
