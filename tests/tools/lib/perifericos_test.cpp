// The devices on the terminal's ports: the scale's answers and the
// printers' files.

#include "tools/lib/perifericos.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace ferramentas {
namespace {

class PerifericosDoTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() /
            ("pdvterm_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string arquivo(const char* nome) const {
        std::ifstream f(dir_ / nome, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
};

TEST_F(PerifericosDoTerminal, BalancaSoRespondeEnqNaSerial0) {
    Balanca balanca("01234", false);
    Perifericos p(balanca, dir_);

    Entrega e = p.entrega({Porta::Serial0, "\x05"});
    EXPECT_TRUE(e.pedidoBalanca);
    EXPECT_EQ(e.resposta, std::optional<std::string>("\x02"
                                                     "01234\x03"));

    balanca.defineSilenciosa(true);
    e = p.entrega({Porta::Serial0, "\x05"});
    EXPECT_TRUE(e.pedidoBalanca);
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
    p.entrega({Porta::Serial0, "\x05"});
    p.entrega({Porta::Serial0, "QTD:1.234\n\r"});
    p.entrega({Porta::Paralela, "PRODUTO: A\xc7\xdA\r\n\r"});
    EXPECT_EQ(arquivo("serial0.txt"), "VENDA FINALIZADA\r\n\rQTD:1.234\n\r");
    EXPECT_EQ(arquivo("parallel.txt"), "PRODUTO: A\xc7\xdA\r\n\r");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "serial1.txt"));
    EXPECT_EQ(p.impressora(Porta::Serial0).ultimaLinha(), "QTD:1.234");
    EXPECT_EQ(p.ultimaImpressa(), Porta::Paralela);
}

}  // namespace
}  // namespace ferramentas
