#include "tools/lib/dados_loja.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DadosLoja, PastaDosArquivosDaLojaPeloLugarDoPrograma) {
    const struct {
        const char* programa;
        const char* dados;
    } casos[] = {
        {"/usr/bin", "/etc/pdvhost"},
        {"/usr/bin/", "/etc/pdvhost"},
        {"/bin", "/etc/pdvhost"},
        {"/usr/local/bin", "/usr/local/etc/pdvhost"},
        {"/opt/pdv/bin", "/opt/pdv/etc/pdvhost"},
        {"/work/build/default/tools", "/work/build/default/tools"},
        {"/home/loja/binarios", "/home/loja/binarios"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.programa);
        EXPECT_EQ(ferramentas::diretorioDadosLoja(c.programa).string(), c.dados);
    }
}

}  // namespace
