#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <algorithm>
#include <string>
#include <string_view>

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
    std::string fim =
        "\x1b[H\x1b[J"
        "VENDA FINALIZADA";
    for (const std::string& quadro :
         apoio::quadrosImpressos("\x1b[?24l", "ARROZ TIPO 1 5KG", "22,90", "2"))
        fim += quadro;
    ASSERT_GE(t.recebido.size(), fim.size());
    EXPECT_EQ(t.recebido.substr(t.recebido.size() - fim.size()), fim);
    EXPECT_EQ(h.janela.textoLog(), registroLog("ARROZ TIPO 1 5KG", "22,90", "2"));
}

/// Where two texts first differ; the length of both when they are equal.
std::size_t primeiraDiferenca(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (a[k] != b[k]) return k;
    }
    return a.size() == b.size() ? a.size() : n;
}

// A logged-in terminal that sends hundreds of sales in one write has every
// byte handled, in order, though the block reaches the dialogue in slices and
// more of it than the host keeps waits in the system's buffer meanwhile. Each
// sale is "0101", x's, "0003", x's: the first x after a completed field is
// the key that the next prompt uses up when it comes in the same block, and
// one the next field refuses, without echo, when it comes later, as are the
// x's after it; so wherever a slice ends, the screen and the log are exactly
// those of the same keys typed one at a time.
TEST_F(Venda, CentenasDeVendasNumBlocoSaoTodasAtendidas) {
    entra();
    constexpr int kVendas = 600;  // 70,800 bytes
    std::string bloco;
    for (int k = 0; k < kVendas; ++k) {
        bloco += "0101" + std::string(50, 'x') + "0003" + std::string(60, 'x');
    }
    const std::string tela =
        "0101"
        "\x1b[02;01HQTD:"
        "0003"
        "\x1b[H\x1b[J"
        "VENDA FINALIZADA"
        "\x1b[H\x1b[J"
        "PRODUTO: ";
    std::string esperado, logEsperado;
    for (int k = 0; k < kVendas; ++k) {
        esperado += tela;
        logEsperado += registroLog("LEITE INTEGRAL 1L", "4,79", "0003");
    }

    t.recebido.clear();
    std::size_t enviados = 0;
    ASSERT_TRUE(apoio::espera(
        [&] {
            if (enviados < bloco.size()) {
                enviados += t.tentaEnviar(std::string_view(bloco).substr(enviados));
            }
            t.drena();
            return t.recebido.size() >= esperado.size();
        },
        60000));
    const std::size_t k = primeiraDiferenca(t.recebido, esperado);
    EXPECT_EQ(k, esperado.size()) << "the screen differs from byte " << k << ": "
                                  << t.recebido.substr(k, 40);
    const std::string log = h.janela.textoLog();
    const std::size_t l = primeiraDiferenca(log, logEsperado);
    EXPECT_EQ(l, logEsperado.size())
        << "the log differs from byte " << l << ": " << log.substr(l, 40);
}

}  // namespace
