// The table of wrong operator codes per address: its schedule of waits, its
// bound, and what the schedule costs a guesser: every code from every slot
// at once takes more than a day of ticks.

#include "sale/tentativas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/common/transcricao.h"

namespace {

using transcricao::Host;
using Envios = std::vector<std::string>;

TEST(Tentativas, EsperaDobraAteOTeto) {
    const struct {
        std::uint32_t seguidos;
        std::int32_t espera;
    } casos[] = {
        {0, 0},   {1, 0},    {5, 0},    {6, 5},    {7, 10},   {8, 20},       {9, 40},
        {10, 80}, {11, 160}, {12, 320}, {13, 320}, {40, 320}, {100000, 320}, {4294967295u, 320},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(TentativasOperador::esperaApos(c.seguidos), c.espera) << c.seguidos;
    }
}

TEST(Tentativas, ContaEsperaEGuardaOEnter) {
    TentativasOperador t;
    const auto nenhum = [](const std::string&) { return false; };
    for (std::uint32_t k = 1; k <= 5; ++k) {
        const TentativasOperador::Decisao d = t.errou("10.0.0.1", nenhum);
        EXPECT_EQ(d.seguidos, k);
        EXPECT_EQ(d.espera, 0);
        EXPECT_FALSE(d.registra);
        EXPECT_FALSE(t.esperando("10.0.0.1"));
    }
    t.guardaEnter("10.0.0.1");  // no wait: nothing to keep
    TentativasOperador::Decisao d = t.errou("10.0.0.1", nenhum);
    EXPECT_EQ(d.seguidos, 6u);
    EXPECT_EQ(d.espera, 5);
    EXPECT_TRUE(d.registra);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_TRUE(t.tique().empty());
        EXPECT_EQ(t.esperaRestante("10.0.0.1"), 5 - k);
    }
    EXPECT_TRUE(t.tique().empty());  // over, and no Enter came
    EXPECT_FALSE(t.esperando("10.0.0.1"));

    d = t.errou("10.0.0.1", nenhum);
    EXPECT_EQ(d.espera, 10);
    EXPECT_FALSE(d.registra);  // within the minute of the first entry
    t.guardaEnter("10.0.0.1");
    for (int k = 1; k <= 9; ++k) EXPECT_TRUE(t.tique().empty());
    EXPECT_EQ(t.tique(), std::vector<std::string>{"10.0.0.1"});
    EXPECT_TRUE(t.tique().empty());  // the Enter is given once

    // Other addresses count on their own; a right code forgets one address.
    t.errou("10.0.0.2", nenhum);
    t.acertou("10.0.0.1");
    EXPECT_EQ(t.seguidos("10.0.0.1"), 0u);
    EXPECT_EQ(t.seguidos("10.0.0.2"), 1u);
    EXPECT_EQ(t.tamanho(), 1u);
}

TEST(Tentativas, TabelaLimitadaNuncaEsqueceQuemTemSlot) {
    TentativasOperador t;
    // 32 addresses hold a slot and keep guessing; ever new ones come and go.
    const auto ocupa = [](const std::string& e) { return e.rfind("10.0.0.", 0) == 0; };
    for (int k = 0; k < 32; ++k) {
        for (int v = 0; v < 6; ++v) t.errou("10.0.0." + std::to_string(k), ocupa);
    }
    for (int k = 0; k < 1000; ++k) {
        t.errou("10.1." + std::to_string(k / 250) + "." + std::to_string(k % 250), ocupa);
        EXPECT_LE(t.tamanho(), TentativasOperador::kMaxEnderecos);
        t.tique();
    }
    EXPECT_EQ(t.tamanho(), TentativasOperador::kMaxEnderecos);
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(t.seguidos("10.0.0." + std::to_string(k)), 6u) << k;
    }
    // The newest of the others are the ones kept.
    EXPECT_EQ(t.seguidos("10.1.3.249"), 1u);
    EXPECT_EQ(t.seguidos("10.1.3.218"), 1u);
    EXPECT_EQ(t.seguidos("10.1.3.217"), 0u);
    EXPECT_EQ(t.seguidos("10.1.0.0"), 0u);
}

/// One guesser at the operator prompt: one address, trying the codes given
/// to it in order, each typed whole and dismissed with Enter at once.
struct Adivinho {
    int slot = 0;
    std::vector<int> codigos;
    std::size_t proximo = 0;
    bool naVez = true;  // the operator prompt is shown and may be typed into
};

std::string quatroDigitos(int codigo) {
    char b[8];
    std::snprintf(b, sizeof b, "%04d", codigo);
    return b;
}

TEST(Tentativas, TodosOsCodigosDe32EnderecosLevamMaisDeUmDia) {
    const Envios naoEncontrado = {
        "*", "*", "*", "*", "\x1b[H\x1b[J", "OPERADOR", "\x1b[02;01H", "NAO ENCONTRADO"};
    const Envios prompt = {"\x1b[H\x1b[J", "OPERADOR: "};
    const Envios logado = {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "};

    Host h;
    // One operator, whose code the guessers reach last.
    std::ofstream(h.diretorio / "usuario.txt", std::ios::binary | std::ios::trunc)
        << "09999 GERENTE\r\n";
    // Every slot taken by a guesser; guesser k tries k, k + 32, k + 64, ...
    std::vector<Adivinho> adivinhos(32);
    for (int k = 0; k < 32; ++k) {
        Adivinho& a = adivinhos[static_cast<std::size_t>(k)];
        a.slot = h.conecta("127.0.0." + std::to_string(k + 2));
        h.sockets.tomaEnviados(a.slot);
        for (int c = k; c < 10000; c += 32) a.codigos.push_back(c);
    }

    // The ticks of each connection's log entries, every one of them checked
    // to be a whole entry of its connection with the number -2.
    std::map<std::string, std::vector<std::int64_t>> entradas;
    std::size_t vistos = 0;
    std::int64_t tiques = 0;
    const auto confereLog = [&] {
        const std::string marca = "\r\nERRO\r\nConex\xE3o: ";
        for (; vistos < h.janela.anexos.size(); ++vistos) {
            const std::string& a = h.janela.anexos[vistos];
            ASSERT_EQ(a.rfind(marca, 0), 0u) << a;
            const std::size_t fim = a.find('\r', marca.size());
            const std::string conexao = a.substr(marca.size(), fim - marca.size());
            const std::string numero = "\r\nCodigo: -2\r\nDercri\xE7\xE3o: ";
            EXPECT_EQ(a.substr(fim, numero.size()), numero) << a;
            entradas[conexao].push_back(tiques);
        }
    };

    int tentados = 0;
    int tentadosEm90 = 0;
    std::int64_t tiqueDoUltimo = -1;
    bool entrou = false;
    while (tentados < 10000 && tiques < 200000) {
        for (Adivinho& a : adivinhos) {
            while (a.naVez && a.proximo < a.codigos.size()) {
                const int codigo = a.codigos[a.proximo++];
                const Envios resposta = h.recebe(a.slot, quatroDigitos(codigo));
                ++tentados;
                tiqueDoUltimo = tiques;
                confereLog();
                if (codigo == 9999) {
                    // The right code, after the wait: in at once.
                    EXPECT_EQ(resposta, logado);
                    entrou = true;
                    a.naVez = false;
                    break;
                }
                ASSERT_EQ(resposta, naoEncontrado) << "code " << codigo;
                const Envios enter = h.recebe(a.slot, "\r");
                if (enter.empty()) {
                    a.naVez = false;  // held back: the prompt comes with a tick
                } else {
                    ASSERT_EQ(enter, prompt) << "code " << codigo;
                }
            }
        }
        if (tentados == 10000) break;
        if (tiques == 90) tentadosEm90 = tentados;
        h.tique();
        ++tiques;
        for (Adivinho& a : adivinhos) {
            const Envios envios = h.sockets.tomaEnviados(a.slot);
            if (envios.empty()) continue;
            ASSERT_EQ(envios, prompt) << "slot " << a.slot << " at tick " << tiques;
            a.naVez = true;
        }
    }
    ASSERT_EQ(tentados, 10000);
    EXPECT_TRUE(entrou);

    // 16 guessers have 313 codes: 5 free, then waits of 5, 10, 20, 40, 80 and
    // 160 ticks, then 301 of 320 before the 313th. A tick is a second.
    EXPECT_EQ(tiqueDoUltimo, 5 + 10 + 20 + 40 + 80 + 160 + 301 * 320);
    EXPECT_EQ(tiqueDoUltimo, 96635);
    EXPECT_GE(tiqueDoUltimo, 24 * 60 * 60);
    // In the first minute and a half, ten codes from each: five free, then
    // at 0, 5, 15, 35 and 75 ticks; the eleventh comes at 155.
    EXPECT_EQ(tentadosEm90, 32 * 10);

    // The log: one entry per connection when it starts to wait, then one per
    // code from the tenth on (each more than a minute after the last), never
    // two of a connection within a minute.
    EXPECT_EQ(entradas.size(), 32u);
    std::size_t total = 0;
    for (const auto& [conexao, quando] : entradas) {
        SCOPED_TRACE("connection " + conexao);
        total += quando.size();
        for (std::size_t k = 1; k < quando.size(); ++k) EXPECT_GE(quando[k] - quando[k - 1], 60);
    }
    EXPECT_EQ(total, 32u + 15u * 304u + 17u * 303u);
}

}  // namespace
