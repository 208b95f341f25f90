// The pass-through frame extractor and the port selectors: frames cut
// anywhere across reads, what is held back, each port's frame.

#include "tools/lib/quadros.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ferramentas {
namespace {

using Quadros = std::vector<std::pair<Porta, std::string>>;

struct Caso {
    const char* nome;
    std::string entrada;
    std::string tela;
    Quadros quadros;
};

// Feeds `pedacos` in order and gathers what came out.
std::pair<std::string, Quadros> separa(const std::vector<std::string_view>& pedacos) {
    ExtratorQuadros x;
    std::string tela;
    Quadros quadros;
    for (std::string_view p : pedacos) {
        Separado s = x.alimenta(p);
        tela += s.tela;
        for (Quadro& q : s.quadros) quadros.emplace_back(q.porta, std::move(q.corpo));
    }
    return {tela, quadros};
}

const std::vector<Caso>& casos() {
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
        for (std::size_t i = 1; i < e.size(); ++i) {
            SCOPED_TRACE("split at " + std::to_string(i));
            EXPECT_EQ(separa({e.substr(0, i), e.substr(i)}), std::make_pair(c.tela, c.quadros));
        }
        std::vector<std::string_view> bytes;
        bytes.reserve(e.size());
        for (std::size_t i = 0; i < e.size(); ++i) bytes.push_back(e.substr(i, 1));
        EXPECT_EQ(separa(bytes), std::make_pair(c.tela, c.quadros));
    }
}

TEST(ExtratorQuadros, SoRetemOQueAindaPodeAbrirUmQuadro) {
    struct Retido {
        std::string primeiro, telaPrimeiro, segundo, telaSegundo;
    };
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
    EXPECT_TRUE(x.alimenta("\x1b[?24r\x1b[5iVENDA").quadros.empty());
    EXPECT_TRUE(x.emPassagem());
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
        EXPECT_EQ(quadro(c.porta, "QTD:3\n\r"), std::string(c.seletor) + "\x1b[5iQTD:3\n\r\x1b[4i");
        // A frame goes to the port its selector names, whatever came before.
        ExtratorQuadros x;
        x.alimenta(quadro(c.porta == Porta::Serial0 ? Porta::Serial1 : Porta::Serial0, "a"));
        const Separado s = x.alimenta(quadro(c.porta, "b"));
        EXPECT_EQ(s.tela, "");
        ASSERT_EQ(s.quadros.size(), 1u);
        EXPECT_EQ(s.quadros[0].porta, c.porta);
        EXPECT_EQ(s.quadros[0].corpo, "b");
    }
}

}  // namespace
}  // namespace ferramentas
