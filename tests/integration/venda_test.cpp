#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>

#include "apoio.h"
#include "tests/common/registro_venda.h"

namespace {

using apoio::registroLog;
using apoio::Terminal;

class Venda : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.inicia());
        ASSERT_TRUE(t.conecta(h.porta));
        ASSERT_TRUE(
            t.esperaFim("\x1b[H\x1b[J"
                        "OPERADOR: "));
    }

    /// Operator 01234 of the sample file, typed a key at a time.
    void entra() {
        for (const char* k : {"1", "2", "3"}) ASSERT_TRUE(t.tecla(k, "*"));
        ASSERT_TRUE(t.tecla("4",
                            "\x1b[H\x1b[J"
                            "PRODUTO: "));
    }

    /// A counted product and its quantity, each key its own block.
    void vendeContado(std::string_view codigo, std::string_view quantidade) {
        for (char k : codigo) ASSERT_TRUE(t.tecla(std::string(1, k), std::string(1, k)));
        ASSERT_TRUE(t.tecla("\r", "\x1b[02;01HQTD:"));
        for (char k : quantidade) ASSERT_TRUE(t.tecla(std::string(1, k), std::string(1, k)));
        t.envia("\r");
    }

    apoio::Host h;
    Terminal t{apoio::loopback(2)};
};

TEST_F(Venda, ItemContadoEItemPesadoVaoParaOLog) {
    entra();
    vendeContado("101", "3");
    ASSERT_TRUE(
        t.esperaFim("\x1b[H\x1b[J"
                    "VENDA FINALIZADA"));
    EXPECT_EQ(h.janela.textoLog(), registroLog("LEITE INTEGRAL 1L", "4,79", "3"));

    // The next key only brings the product prompt back.
    ASSERT_TRUE(t.tecla("\r",
                        "\x1b[H\x1b[J"
                        "PRODUTO: "));
    for (const char* k : {"2", "0", "5"}) ASSERT_TRUE(t.tecla(k, k));
    ASSERT_TRUE(t.tecla("\r",
                        "\x1b[H\x1b[J"
                        "AGUARDANDO PESO..."
                        "\x1b[?24h\x1b[5i\x05\x1b[4i"));
    t.envia(
        "\x02"
        "01234"
        "\x03");  // the scale's answer, relayed by the terminal
    ASSERT_TRUE(
        t.esperaFim("\x1b[H\x1b[J"
                    "VENDA FINALIZADA"));
    EXPECT_EQ(h.janela.textoLog(), registroLog("LEITE INTEGRAL 1L", "4,79", "3") +
                                       registroLog("P\xC3O FRANC\xCAS", "14,90", "1,234"));
}

TEST_F(Venda, ImpressaoNaParalelaMandaQuatroQuadros) {
    h.controle<QCheckBox>("chkimprimir")->setChecked(true);
    h.controle<QRadioButton>("optImprimirParalela")->click();
    entra();
    vendeContado("1", "2");
    ASSERT_TRUE(t.esperaFim("\x1b[?24l\x1b[5iQTD:2\n\r\x1b[4i"));
    const std::string fim =
        "\x1b[H\x1b[J"
        "VENDA FINALIZADA"
        "\x1b[?24l\x1b[5iVENDA FINALIZADA\r\n\r\x1b[4i"
        "\x1b[?24l\x1b[5iPRODUTO: ARROZ TIPO 1 5KG\r\n\r\x1b[4i"
        "\x1b[?24l\x1b[5iVALOR: 22,90\r\n\r\x1b[4i"
        "\x1b[?24l\x1b[5iQTD:2\n\r\x1b[4i";
    ASSERT_GE(t.recebido.size(), fim.size());
    EXPECT_EQ(t.recebido.substr(t.recebido.size() - fim.size()), fim);
    EXPECT_EQ(h.janela.textoLog(), registroLog("ARROZ TIPO 1 5KG", "22,90", "2"));
}

}  // namespace
