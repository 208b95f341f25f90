// The number reader the tools' command lines share.

#include "tools/lib/opcoes.h"

#include <gtest/gtest.h>

namespace ferramentas {
namespace {

TEST(Opcoes, LeNumeroComoStrtolSoInteiroENaoNegativo) {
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
        SCOPED_TRACE(std::string("\"") + c.texto + "\"");
        long v = -7;
        EXPECT_EQ(leNumero(c.texto, v), c.aceito);
        if (c.aceito) {
            EXPECT_EQ(v, c.valor);
        }
    }
}

}  // namespace
}  // namespace ferramentas
