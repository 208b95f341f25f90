/*
 * Checks SequenciaSomas, a run of ints with prefix sums, against a plain std::vector that receives
 * the same edits. Each replacement goes through aplica, which changes both sides, and confere then
 * compares size, total, prefix sums and values. One test walks a table of small edits with
 * written-out results, the other a long repeatable pseudo-random run that ends by clearing the
 * sequence.
 */
#include "common/sequencia_somas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

/// Every answer of `s` against the plain vector `esperado`.
void confere(const SequenciaSomas& s, const std::vector<int>& esperado) {
    // A fatal failure returns from this helper alone, before the loop asks for indexes the
    // sequence may not have; the calling test goes on.
    ASSERT_EQ(s.tamanho(), esperado.size());
    EXPECT_EQ(s.total(), std::accumulate(esperado.begin(), esperado.end(), std::int64_t{0}));
    std::int64_t soma = 0;
    for (std::size_t i = 0; i < esperado.size(); ++i) {
        // Compared before value i is added, so for {45, 12} the expected sums are 0 and 45, and 57
        // after the loop.
        EXPECT_EQ(s.somaAntes(i), soma) << "indice " << i;
        EXPECT_EQ(s.valor(i), esperado[i]) << "indice " << i;
        soma += esperado[i];
    }
    EXPECT_EQ(s.somaAntes(esperado.size()), soma);
}

// With quantos 0 it is a pure insertion before inicio, with novos empty a pure removal.
struct Troca {
    std::size_t inicio;
    std::size_t quantos;
    std::vector<int> novos;
};

/// The same replacement on the tree and on the plain vector.
void aplica(SequenciaSomas& s, std::vector<int>& modelo, const Troca& t) {
    s.substitui(t.inicio, t.quantos, t.novos);
    const auto de = modelo.begin() + static_cast<std::ptrdiff_t>(t.inicio);
    modelo.erase(de, de + static_cast<std::ptrdiff_t>(t.quantos));
    // begin() is taken again because erase invalidated `de`.
    modelo.insert(modelo.begin() + static_cast<std::ptrdiff_t>(t.inicio), t.novos.begin(),
                  t.novos.end());
}

TEST(SequenciaSomas, SubstituicoesEmCadaLugar) {
    struct Caso {
        const char* nome;
        std::vector<Troca> trocas;
        std::vector<int> resultado;
    };
    const Caso casos[] = {
        {"vazia", {}, {}},
        {"um valor", {{0, 0, {7}}}, {7}},
        {"anexos no fim", {{0, 0, {1}}, {1, 0, {2}}, {2, 0, {3, 4}}}, {1, 2, 3, 4}},
        {"no comeco", {{0, 0, {1, 2}}, {0, 0, {9}}}, {9, 1, 2}},
        {"no meio", {{0, 0, {1, 2, 3}}, {1, 0, {8, 9}}}, {1, 8, 9, 2, 3}},
        {"o ultimo trocado por tres", {{0, 0, {45, 12}}, {1, 1, {45, 45, 3}}}, {45, 45, 45, 3}},
        {"dois juntados em um", {{0, 0, {1, 2, 3, 4}}, {1, 2, {5}}}, {1, 5, 4}},
        {"um trocado por um", {{0, 0, {1, 2, 3}}, {1, 1, {0}}}, {1, 0, 3}},
        {"trecho apagado", {{0, 0, {1, 2, 3, 4}}, {1, 2, {}}}, {1, 4}},
        {"tudo apagado", {{0, 0, {1, 2, 3}}, {0, 3, {}}}, {}},
        {"tudo trocado", {{0, 0, {1, 2, 3}}, {0, 3, {6}}}, {6}},
        {"nada trocado", {{0, 0, {1, 2}}, {1, 0, {}}}, {1, 2}},
        {"refeita depois de vazia", {{0, 0, {1, 2}}, {0, 2, {}}, {0, 0, {3}}}, {3}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SequenciaSomas s;
        std::vector<int> modelo;
        for (const Troca& t : c.trocas) {
            aplica(s, modelo, t);
            confere(s, modelo);
        }
        // confere only shows that both sides agree; this ties the model itself to the result
        // written in the table.
        EXPECT_EQ(modelo, c.resultado);
    }
}

TEST(SequenciaSomas, MuitasTrocasComoAsDeUmLog) {
    // A long run of what the log box does: the last count replaced by one or
    // a few at the end, and now and then a run replaced in the middle; the
    // tree must agree with a plain vector all along, its nodes reused.
    SequenciaSomas s;
    std::vector<int> modelo;
    std::uint32_t x = 12345;
    const auto sorteia = [&x](std::uint32_t ate) {
        x = x * 1103515245U + 12345U;
        // The low bits of this generator repeat quickly, so they are dropped; `ate` must not be 0.
        return (x >> 8) % ate;
    };
    for (int passo = 0; passo < 3000; ++passo) {
        const std::size_t n = modelo.size();
        Troca t{};
        if (n == 0 || sorteia(4) != 0) {
            t.inicio = n == 0 ? 0 : n - 1;
            t.quantos = n == 0 ? 0 : 1;
        } else {
            t.inicio = sorteia(static_cast<std::uint32_t>(n));
            // Stays within the end: with n 10 and inicio 8 the draw is from 0 to 2.
            t.quantos =
                sorteia(static_cast<std::uint32_t>(std::min<std::size_t>(n - t.inicio, 4)) + 1);
        }
        const std::size_t novos = sorteia(4);
        for (std::size_t i = 0; i < novos; ++i) t.novos.push_back(static_cast<int>(sorteia(46)));
        aplica(s, modelo, t);
        if (passo % 100 == 0) confere(s, modelo);
    }
    confere(s, modelo);
    s.limpa();
    confere(s, {});
}

}  // namespace
