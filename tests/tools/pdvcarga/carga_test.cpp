// The load engine's checks of its configuration, before any connection.

#include "tools/pdvcarga/carga.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace pdvcarga = ferramentas::pdvcarga;

// The host reads a weight from the second character of the scale's answer
// on, and asks the scale again for an answer that holds none: a one-digit
// answer would leave every weighed sale waiting.
TEST(Carga, PesoDeDoisADezDigitos) {
    const struct {
        const char* peso;
        const char* erro;
    } casos[] = {
        {"5", "the weight must be two to ten digits"},
        {"", "the weight must be two to ten digits"},
        {"01234567890", "the weight must be two to ten digits"},
        {"0123a", "the weight must be two to ten digits"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.peso);
        pdvcarga::ConfigCarga config;
        config.peso = c.peso;
        pdvcarga::Carga carga(config);
        std::string erro;
        EXPECT_FALSE(carga.inicia(erro));
        EXPECT_EQ(erro, c.erro);
    }
}

}  // namespace
