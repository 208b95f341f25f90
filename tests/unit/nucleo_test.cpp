// Whatever terminals send, in whatever order with ticks, reconnections and
// socket errors in between, the host keeps going and its records stay sound.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/common/transcricao.h"

namespace {

using transcricao::Host;

TEST(Robustez, BytesAoAcasoNuncaQuebramODialogo) {
    Host h;
    std::mt19937 gerador(20261222);  // fixed seed: the same run every time
    const std::string enderecos[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
    int slots[3];
    for (int k = 0; k < 3; ++k) slots[k] = h.conecta(enderecos[k]);

    // Keys weighted towards the ones the dialogue reacts to, plus any byte.
    const std::string interessantes =
        std::string("0123456789/.\r\x1b\x08\x02\x03", 17) + std::string(1, '\0') + "1234205101";
    auto tecla = [&] {
        if (gerador() % 4 == 0) return static_cast<char>(gerador() % 256);
        return interessantes[gerador() % interessantes.size()];
    };

    for (int passo = 0; passo < 20000; ++passo) {
        const int k = static_cast<int>(gerador() % 3);
        const unsigned acao = gerador() % 100;
        if (acao < 80) {
            std::string bloco;
            const unsigned tamanho = gerador() % 9;  // an empty read too
            for (unsigned i = 0; i < tamanho; ++i) bloco.push_back(tecla());
            // Now and then the operator types the code the file holds: random
            // keys are wrong codes too, and an address held back for them gets
            // in again once its wait is over.
            if (gerador() % 16 == 0) bloco = "1234";
            for (const std::string& envio : h.recebe(slots[k], bloco)) {
                ASSERT_FALSE(envio.empty()) << "an empty send at step " << passo;
            }
        } else if (acao < 97) {
            h.tique();
        } else if (acao < 99) {
            slots[k] = h.conecta(enderecos[k]);
        } else {
            h.nucleo.servidor.Server_Error(static_cast<std::int16_t>(slots[k]), 10054, "reset");
            slots[k] = h.conecta(enderecos[k]);
        }

        ASSERT_EQ(h.nucleo.tabela.qtdConexoes, 3);
        for (int n = 1; n <= 3; ++n) {
            const Terminal& t = h.terminal(n);
            ASSERT_TRUE(estadoConhecido(t.estado)) << "state " << static_cast<int>(t.estado);
            ASSERT_TRUE(t.editando == 0 || t.editando == 1);
            ASSERT_GE(t.espera, 0);
            ASSERT_LE(t.espera, 4);
            ASSERT_GE(t.posicao, 0);
            ASSERT_LE(t.posicao, static_cast<int>(t.formatoCampo.size()) + 1);
        }
    }

    // Every log entry is a whole sale record or a whole error entry.
    std::size_t registros = 0;
    for (const std::string& a : h.janela.anexos) {
        if (a.rfind("\r\nERRO\r\n", 0) == 0) continue;
        ASSERT_EQ(a.rfind("VENDA FINALIZADA\r\nPRODUTO:", 0), 0u) << a;
        ASSERT_NE(a.find("\r\nVALOR :"), std::string::npos) << a;
        ASSERT_NE(a.find("\r\nQTD:"), std::string::npos) << a;
        ASSERT_EQ(a.substr(a.size() - 33), "-------------------------------\r\n") << a;
        ++registros;
    }
    EXPECT_GT(registros, 0u) << "the random keys should close some items";
}

}  // namespace
