/*
 * Feeds byte strings to an incremental encoding detector and checks its verdict: utf8 only for
 * input that is well formed to its end and has at least one multi-byte sequence, cp1252 for the
 * rest, empty and pure ASCII text included. Running each string once per split point shows that a
 * sequence begun in one alimenta call can be finished in the next.
 */
#include "data/codificacao.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

TEST(Codificacao, DetectorUtf8Casos) {
    const struct {
        const char* nome;
        std::string bytes;
        Codificacao esperado;
    } casos[] = {
        {"vazio", "", Codificacao::cp1252},
        {"ASCII", "00001 ARROZ TIPO 1 5KG        22,90 0\r\n", Codificacao::cp1252},
        {"dois bytes", "P\xC3\x83O", Codificacao::utf8},
        {"tres bytes", "\xE2\x82\xAC", Codificacao::utf8},
        {"quatro bytes", "\xF0\x9F\x8D\x9E", Codificacao::utf8},
        {"BOM", "\xEF\xBB\xBF", Codificacao::utf8},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", Codificacao::utf8},
        {"Windows-1252", "P\xC3O", Codificacao::cp1252},
        {"continuacao sozinha", "A\x80", Codificacao::cp1252},
        {"C0 longo demais", "\xC0\xAF", Codificacao::cp1252},
        {"C1 longo demais", "\xC1\xBF", Codificacao::cp1252},
        {"E0 longo demais", "\xE0\x9F\xBF", Codificacao::cp1252},
        {"surrogate", "\xED\xA0\x80", Codificacao::cp1252},
        {"F0 longo demais", "\xF0\x8F\xBF\xBF", Codificacao::cp1252},
        {"acima de U+10FFFF", "\xF4\x90\x80\x80", Codificacao::cp1252},
        {"F5", "\xF5\x80\x80\x80", Codificacao::cp1252},
        {"FF", "\xC3\x83\xFF", Codificacao::cp1252},
        {"cortado no fim", "\xC3\x83\xC3", Codificacao::cp1252},
        {"valido e depois nao", "\xC3\x83 ABCDEFGHIJKLMNOP \xC3", Codificacao::cp1252},
        {"ASCII longo e um acento no fim", std::string(100, 'A') + "\xC3\x89", Codificacao::utf8},
    };
    for (const auto& c : casos) {
        // Fed whole, and split at every place.
        for (std::size_t corte = 0; corte <= c.bytes.size(); ++corte) {
            SCOPED_TRACE(std::string(c.nome) + ", corte " + std::to_string(corte));
            // The detector keeps state between calls, so each split needs a new one.
            DetectorUtf8 d;
            d.alimenta(c.bytes.data(), corte);
            // At corte 0 or at the full size one call gets zero bytes, which must not change the
            // verdict. For "P\xC3\x83O", corte 2 puts C3 in the first piece and 83 in the second.
            d.alimenta(c.bytes.data() + corte, c.bytes.size() - corte);
            EXPECT_EQ(d.codificacao(), c.esperado);
        }
    }
}

}  // namespace
