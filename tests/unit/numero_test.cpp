/*
 * Runs tables of inputs through numero's reading, rounding and formatting functions and sends
 * bytes both ways through codepage. The tests share no state and need no order; those that loop
 * stream the input after the check, so a failure names its row. Two readers are held to different
 * rules: valor makes do with whatever start of the text is a number, while leRegional refuses a
 * text that is not a number throughout.
 */
#include "common/numero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/codepage.h"

namespace {

struct CasoValor {
    const char* texto;
    double esperado;
};

TEST(Numero, ValorDoNumeroInicial) {
    // valor has no way to report an error: it keeps the longest start that reads as a number and
    // gives 0 when there is none. So "1e+" loses the exponent without digits and gives 1, and
    // "&O18" stops at the 8, which is not octal, and gives 1.
    const CasoValor casos[] = {
        {"1001", 1001},
        {" 1001", 1001},
        {"1001abc", 1001},
        {"1 0\t0\n1", 1001},  // blanks skipped
                              // anywhere
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"+5", 5},
        {"- 5", -5},
        {"80.5", 80.5},
        {".5", 0.5},
        {"1.2.3", 1.2},
        {"1e3", 1000},
        {"1D2", 100},
        {"2E-1", 0.2},
        {"1e", 1},
        {"1e+", 1},
        {"&HFF", 255},
        {"&hff", 255},
        {"&O17", 15},
        {"&O18", 1},
        {"&", 0},
        {"&X1", 0},
        {"00012", 12},
        {"12.5", 12.5},
        {"1,5", 1},   // the period only, whatever the locale
        {"\r12", 0},  // CR is not a blank that is skipped
        {"012/5", 12},
    };
    for (const auto& c : casos) {
        EXPECT_DOUBLE_EQ(numero::valor(c.texto), c.esperado) << "texto: " << c.texto;
    }
}

TEST(Numero, ValorEnormeNaoEstoura) {
    EXPECT_TRUE(std::isinf(numero::valor("1e999")));
    EXPECT_EQ(numero::valor("1e-999"), 0);
    // Conversion to an integer saturates instead of wrapping: 99999999999 becomes the largest
    // 32-bit value, and minus infinity the smallest 16-bit one.
    EXPECT_EQ(numero::paraInt32(numero::valor("99999999999")), 2147483647);
    EXPECT_EQ(numero::paraInt16(numero::valor("-1e999")), -32768);
}

// Beyond the range of a double, the digits themselves decide between too
// large and too small, not only the sign of the exponent.
TEST(Numero, ValorForaDoAlcanceSegueOsDigitos) {
    // Enough zeros to pass both ends of a double, about 1e308 and 1e-324. In the last row the 1 is
    // the 401st decimal, so 1e-401 times 1e450 gives 1e49.
    const std::string zeros(400, '0');
    struct Caso {
        // Owned, because the rows are concatenations and a pointer into those temporaries would
        // dangle.
        std::string texto;
        double esperado;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Caso casos[] = {
        {"1" + zeros + "e-1", inf},          // 1e399
        {"-1" + zeros + "e-50", -inf},       // -1e350
        {"1" + zeros, inf},                  // no exponent at all
        {"0." + zeros + "1", 0},             // 1e-401
        {"0." + zeros + "1e+5", 0},          // 1e-396
        {"-." + zeros + "5", 0},             // -5e-401
        {zeros + "1e999", inf},              // leading zeros count for nothing
        {"0.001e-99999999999999999999", 0},  // an exponent too long for any integer
        {"1e99999999999999999999", inf},
        {"0." + zeros + "1e450", 1e49},  // in range after all
    };
    for (const Caso& c : casos) {
        // Exact equality holds for infinities and takes -0.0 as equal to 0, so the sign of a
        // vanished negative is left open.
        EXPECT_EQ(numero::valor(c.texto), c.esperado) << "texto: " << c.texto;
    }
}

TEST(Numero, ArredondaMetadeParaPar) {
    const struct {
        double v;
        std::int32_t esperado;
    } casos[] = {{80.5, 80}, {81.5, 82}, {0.5, 0},    {1.5, 2},
                 {-0.5, 0},  {-1.5, -2}, {2.4999, 2}, {2.5001, 3}};
    for (const auto& c : casos) EXPECT_EQ(numero::paraInt32(c.v), c.esperado) << c.v;
}

TEST(Numero, Formata00) {
    EXPECT_EQ(numero::formata00(1), "01");
    EXPECT_EQ(numero::formata00(2), "02");
    EXPECT_EQ(numero::formata00(0), "00");
    EXPECT_EQ(numero::formata00(10), "10");
    EXPECT_EQ(numero::formata00(100), "100");
    EXPECT_EQ(numero::formata00(-5), "-05");
}

TEST(Numero, FormataMilhar) {
    // At least one digit stands before the separator and three after it, so 7 becomes "0.007". A
    // half rounds up here, 2.5 to "0,003", where paraInt32 would go to the even 2.
    const struct {
        double v;
        const char* sep;
        const char* esperado;
    } casos[] = {
        {1234, ".", "1.234"},
        {150, ".", "0.150"},
        {7, ".", "0.007"},
        {23456, ".", "23.456"},
        {1234, ",", "1,234"},
        {0, ".", "0.000"},
        {1234567, ".", "1.234.567"},
        {2.5, ",", "0,003"},
        {-150, ".", "-0.150"},
        {1234, "\xA0",
         "1\xA0"
         "234"},
    };
    for (const auto& c : casos) EXPECT_EQ(numero::formataMilhar(c.v, c.sep), c.esperado) << c.v;
}

TEST(Numero, LeituraRegional) {
    const struct {
        const char* texto;
        const char* milhar;
        const char* decimal;
        bool ok;
        double v;
    } casos[] = {
        {"1234", ".", ",", true, 1234},  {"0150", ",", ".", true, 150},
        {"1.234", ".", ",", true, 1234}, {"1,5", ".", ",", true, 1.5},
        {"1.5", ",", ".", true, 1.5},    {" 12 ", ",", ".", true, 12},
        {"-12", ",", ".", true, -12},    {"", ",", ".", false, 0},
        {"\x1b", ",", ".", false, 0},    {"12a", ",", ".", false, 0},
        {"abc", ",", ".", false, 0},     {"-", ",", ".", false, 0},
        {"1e2", ",", ".", true, 100},    {"1e", ",", ".", false, 0},
    };
    for (const auto& c : casos) {
        // On a refusal the value left in v is not checked, so callers can rely on the result
        // alone.
        double v = -1;
        EXPECT_EQ(numero::leRegional(c.texto, c.milhar, c.decimal, v), c.ok) << c.texto;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.v) << c.texto;
        }
    }
}

TEST(Numero, AparaSoEspacos) {
    EXPECT_EQ(numero::apara("  ab c  "), "ab c");
    EXPECT_EQ(numero::apara("\tab\t "), "\tab\t");
    EXPECT_EQ(numero::apara("   "), "");
}

TEST(Codepage, IdaEVolta) {
    std::string todos;
    for (int b = 0; b < 256; ++b) todos.push_back(static_cast<char>(b));
    // The round trip holds only if each of the 256 bytes has a character of its own, including the
    // five that code page 1252 leaves unassigned.
    EXPECT_EQ(codepage::utf8ParaCp1252(codepage::cp1252ParaUtf8(todos)), todos);
    EXPECT_EQ(codepage::cp1252ParaUtf8("Conex\xE3o"), "Conex\xC3\xA3o");
    EXPECT_EQ(codepage::cp1252ParaUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
    EXPECT_EQ(codepage::utf8ParaCp1252("Vers\xC3\xA3o \xE2\x82\xAC"), "Vers\xE3o \x80");
    EXPECT_EQ(codepage::utf8ParaCp1252("\xE4\xB8\xAD"), "?");  // not in the code page
    EXPECT_EQ(codepage::utf8ParaCp1252("a\xC3"), "a?");        // cut sequence
    // The literal is split because b is a hexadecimal digit and would otherwise join the escape.
    EXPECT_EQ(codepage::utf8ParaCp1252("\xFF"
                                       "b"),
              "?b");
}

}  // namespace
