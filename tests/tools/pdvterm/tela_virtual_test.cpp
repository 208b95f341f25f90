// The emulated screen: its lines, the cursor and the code page.

#include "tools/pdvterm/tela_virtual.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ferramentas::pdvterm {
namespace {

TEST(TelaVirtual, LinhasCursorEPaginaDeCodigo) {
    TelaVirtual t;
    t.alimenta("lixo\x1b[H\x1b[JPRODUTO: 101\x1b[02;01HQTD:");
    EXPECT_EQ(t.linhasAparadas(), (std::vector<std::string>{"PRODUTO: 101", "QTD:"}));
    EXPECT_EQ(t.linhaCursor(), 2);
    EXPECT_EQ(t.colunaCursor(), 5);
    EXPECT_TRUE(t.mostra("PRODUTO: 1"));
    EXPECT_TRUE(t.mostra("QTD: "));  // the blanks after a row's text count
    EXPECT_FALSE(t.mostra("OPERADOR"));

    t.alimenta("\x1b[H\x1b[J\xc7\x80\x9b!");  // 0x9B is a character here, not CSI
    EXPECT_EQ(t.linhasAparadas(), (std::vector<std::string>{"\xc3\x87\xe2\x82\xac\xe2\x80\xba!"}));
}

}  // namespace
}  // namespace ferramentas::pdvterm
