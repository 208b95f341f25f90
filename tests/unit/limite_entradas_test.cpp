// Entries a peer can cause at will, bounded per address on the tick clock:
// refusals of a full host in the log (one entry per address a minute, the
// next one saying how many were not logged), the few free entries of the
// error bound before its one a minute, and a table of addresses that stays
// bounded however many addresses knock.

#include "net/limite_entradas.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/common/transcricao.h"

namespace {

using transcricao::confere;
using transcricao::Host;

using Linhas = std::vector<std::string>;

/// A refusal entry cut into its head (up to the description), the
/// description (which is being translated, so only checked to be one line)
/// and what follows it.
struct Entrada {
    std::string cabeca, descricao, resto;
};

Entrada corta(const std::string& entrada) {
    const std::string marca = "Descri\xE7\xE3o: ";
    const std::size_t d = entrada.find(marca);
    if (d == std::string::npos) return {entrada, {}, {}};
    const std::size_t inicio = d + marca.size();
    const std::size_t fim = std::min(entrada.find("\r\n", inicio), entrada.size());
    return {entrada.substr(0, inicio), entrada.substr(inicio, fim - inicio), entrada.substr(fim)};
}

/// Checks one refusal entry of `endereco` with the lines after its description.
void confereRecusa(const std::string& entrada, const std::string& endereco,
                   const std::string& resto) {
    const Entrada e = corta(entrada);
    EXPECT_EQ(e.cabeca, "\r\nERRO\r\nConex\xE3o recusada: " + endereco + "\r\nDescri\xE7\xE3o: ");
    EXPECT_FALSE(e.descricao.empty());
    EXPECT_EQ(e.resto, resto);
}

/// A host whose 32 slots are taken by 127.0.0.2 to 127.0.0.33.
struct HostCheio : Host {
    HostCheio() {
        for (int k = 1; k <= 32; ++k) conecta("127.0.0." + std::to_string(k + 1));
        sockets.enviados.clear();
        tomaAnexos();
    }
    /// A request from `endereco` that must be refused at once; answers the
    /// log appends it brought.
    Linhas recusado(const std::string& endereco) {
        sockets.chamadas.clear();
        conecta(endereco);
        EXPECT_EQ(sockets.chamadas, Linhas{"Recusa " + std::to_string(ultimoPedido)});
        return tomaAnexos();
    }
    void tiques(int n) {
        for (int k = 0; k < n; ++k) nucleo.servidor.Timer1_Timer();
    }
};

TEST(Recusas, UmaEntradaPorEnderecoPorMinutoEAProximaContaAsOmitidas) {
    HostCheio h;
    Linhas log = h.recusado("127.0.0.34");
    ASSERT_EQ(log.size(), 1u);
    confereRecusa(log[0], "127.0.0.34", "");

    // Ten more within the minute: each refused at once, none logged, and the
    // terminals are served meanwhile.
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE("refusal " + std::to_string(k + 2));
        EXPECT_TRUE(h.recusado("127.0.0.34").empty());
        h.tiques(k < 9 ? 6 : 5);  // 59 ticks in all
    }
    confere(h, 5, {{"1234", {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "}}});

    // Another address has its own minute.
    log = h.recusado("127.0.0.35");
    ASSERT_EQ(log.size(), 1u);
    confereRecusa(log[0], "127.0.0.35", "");

    EXPECT_TRUE(h.recusado("127.0.0.34").empty());  // tick 59: still within the minute
    h.tiques(1);
    log = h.recusado("127.0.0.34");
    ASSERT_EQ(log.size(), 1u);
    confereRecusa(log[0], "127.0.0.34", "\r\nRecusas n\xE3o registradas: 11");
    EXPECT_TRUE(h.recusado("127.0.0.34").empty());

    // A minute later with nothing held back, the entry has no count.
    h.tiques(60);
    log = h.recusado("127.0.0.35");
    ASSERT_EQ(log.size(), 1u);
    confereRecusa(log[0], "127.0.0.35", "");
    log = h.recusado("127.0.0.34");
    ASSERT_EQ(log.size(), 1u);
    confereRecusa(log[0], "127.0.0.34", "\r\nRecusas n\xE3o registradas: 1");
}

TEST(Recusas, MuitosEnderecosDividemUmaEntradaPorMinuto) {
    HostCheio h;
    std::size_t entradas = 0;
    for (int k = 0; k < 1000; ++k) {
        entradas +=
            h.recusado("127.2." + std::to_string(k / 250) + "." + std::to_string(k % 250)).size();
    }
    EXPECT_EQ(entradas, 65u);  // 64 addresses remembered, and one for the rest
    EXPECT_EQ(h.nucleo.tabela.qtdConexoes, 32);

    h.tiques(60);
    const Linhas log = h.recusado("127.3.0.1");
    ASSERT_EQ(log.size(), 1u);
    confereRecusa(log[0], "127.3.0.1",
                  "\r\nRecusas n\xE3o registradas de outros endere\xE7os: 935");
    confere(h, 32, {{"1234", {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "}}});
}

TEST(Recusas, TabelaLimitadaEContagemPreservada) {
    LimiteEntradas r{1};
    std::uint64_t registradas = 0;
    std::uint64_t contadas = 0;
    std::uint64_t total = 0;
    auto recusa = [&](const std::string& endereco) {
        ++total;
        const LimiteEntradas::Decisao d = r.pede(endereco);
        registradas += d.registra ? 1 : 0;
        contadas += d.omitidas + d.omitidasOutros;
        EXPECT_TRUE(d.registra || (d.omitidas == 0 && d.omitidasOutros == 0));
        EXPECT_LE(r.tamanho(), LimiteEntradas::kMaxEnderecos);
    };
    // 64 addresses, each refused twice: one entry and one held back apiece.
    for (int k = 0; k < 64; ++k) {
        recusa("10.0.0." + std::to_string(k));
        recusa("10.0.0." + std::to_string(k));
    }
    EXPECT_EQ(registradas, 64u);
    EXPECT_EQ(r.tamanho(), 64u);

    // Their minute passes; held-back counts keep them, until a new address
    // needs the room: the oldest one's count passes to the shared entry,
    // which the new address's entry reports.
    for (int k = 0; k < 60; ++k) r.tique();
    EXPECT_EQ(r.tamanho(), 64u);
    const LimiteEntradas::Decisao d = r.pede("10.0.1.1");
    EXPECT_TRUE(d.registra);
    EXPECT_EQ(d.omitidas, 0u);
    EXPECT_EQ(d.omitidasOutros, 1u);
    EXPECT_EQ(r.tamanho(), 64u);

    // A flood from ever new addresses over ten minutes: the table stays
    // bounded, and every refusal is either logged or counted in a later entry.
    const std::uint64_t antes = registradas;
    for (int segundo = 0; segundo < 600; ++segundo) {
        for (int k = 0; k < 300; ++k) recusa("10.1." + std::to_string(total % 60000));
        r.tique();
    }
    for (int k = 0; k < 60; ++k) r.tique();
    recusa("10.9.9.9");  // carries what is still held back for other addresses
    EXPECT_LE(registradas - antes, 11u * 65u);
    EXPECT_LE(r.tamanho(), LimiteEntradas::kMaxEnderecos);
    EXPECT_LE(total - registradas - contadas, 64u * 2);  // at most held back in the table
}

TEST(LimiteEntradas, LivresDepoisUmPorMinuto) {
    // Each step: ticks first, then the entries asked for, with what is logged
    // ("1") or held back ("0"), and the count the last logged one carries.
    struct Passo {
        int tiques;
        std::string registradas;
        std::uint64_t omitidas = 0;
    };
    const struct {
        const char* nome;
        std::uint32_t livres;
        std::vector<Passo> passos;
    } casos[] = {
        {"three free, then one a minute after the last",
         3,
         {{0, "11100"}, {59, "0"}, {1, "1", 3}, {0, "0"}, {59, "0"}, {1, "10", 2}}},
        {"the free ones spread over the minute",
         3,
         {{0, "1"}, {30, "1"}, {20, "1"}, {39, "0"}, {20, "0"}, {1, "1", 2}}},
        {"a quiet minute after the last: afresh", 3, {{0, "111"}, {60, "1110"}}},
        {"held back: no fresh start after a minute", 3, {{0, "1110"}, {120, "10", 1}}},
        {"held ones do not move the minute", 3, {{0, "111"}, {30, "0"}, {29, "0"}, {1, "1", 2}}},
        {"one free: the refusals' rule", 1, {{0, "100"}, {60, "10", 2}, {60, "1", 1}, {60, "1"}}},
        {"zero free counts as one", 0, {{0, "10"}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        LimiteEntradas limite{c.livres};
        for (std::size_t k = 0; k < c.passos.size(); ++k) {
            SCOPED_TRACE("step " + std::to_string(k + 1));
            const Passo& p = c.passos[k];
            for (int t = 0; t < p.tiques; ++t) limite.tique();
            std::string vistas;
            std::uint64_t omitidas = 0;
            for (std::size_t e = 0; e < p.registradas.size(); ++e) {
                const LimiteEntradas::Decisao d = limite.pede("10.0.0.1");
                vistas += d.registra ? '1' : '0';
                if (d.registra) omitidas = d.omitidas;
            }
            EXPECT_EQ(vistas, p.registradas);
            EXPECT_EQ(omitidas, p.omitidas);
        }
    }
}

TEST(LimiteEntradas, NuncaMaisQueOsLivresNumMinuto) {
    // Bursts at random ticks from a few addresses, for an hour of ticks: no
    // address has more than three entries logged in any 60 ticks, and one
    // whose last entry is a minute old is always logged.
    LimiteEntradas limite{3};
    std::uint32_t semente = 12345;
    auto sorteio = [&](std::uint32_t n) {
        semente = semente * 1103515245u + 12345u;
        return (semente >> 16) % n;
    };
    std::map<std::string, std::vector<std::int64_t>> logadas;
    for (std::int64_t agora = 0; agora < 3600; ++agora) {
        const std::uint32_t pedidos = sorteio(4) == 0 ? sorteio(12) : 0;
        for (std::uint32_t k = 0; k < pedidos; ++k) {
            const std::string endereco = "10.0.0." + std::to_string(sorteio(5));
            std::vector<std::int64_t>& v = logadas[endereco];
            const bool umMinuto = v.empty() || agora - v.back() >= 60;
            const bool registra = limite.pede(endereco).registra;
            if (umMinuto) {
                EXPECT_TRUE(registra) << endereco << " at tick " << agora;
            }
            if (registra) v.push_back(agora);
        }
        limite.tique();
    }
    for (const auto& [endereco, v] : logadas) {
        for (std::size_t k = 3; k < v.size(); ++k) {
            EXPECT_GE(v[k] - v[k - 3], 60) << endereco << ": four entries within a minute";
        }
    }
}

}  // namespace
