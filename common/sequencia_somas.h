#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

/// A sequence of counts that answers the sum of any prefix and takes the
/// replacement of any run of it, each in time logarithmic in its length (plus
/// the length of the run). The log box keeps in one the line breaks of each of
/// its blocks, by block number, so that a position in the box maps onto the
/// log's bytes without walking the blocks before it.
///
/// It is a treap keyed by position: each node holds one count, the number of
/// nodes under it and their sum; the node priorities come from a fixed-seed
/// generator, so every run builds the same tree.
class SequenciaSomas {
public:
    /// Number of counts.
    std::size_t tamanho() const { return tamanhoDe(raiz_); }
    /// Sum of every count.
    std::int64_t total() const { return somaDe(raiz_); }
    /// The count at `indice`, below tamanho().
    int valor(std::size_t indice) const;
    /// Sum of the first `quantos` counts, up to tamanho().
    std::int64_t somaAntes(std::size_t quantos) const;
    /// Replaces the `quantos` counts from `inicio` with `novos`, which may be
    /// longer, shorter or empty. `inicio + quantos` is at most tamanho().
    void substitui(std::size_t inicio, std::size_t quantos, std::span<const int> novos);
    /// Leaves the sequence empty.
    void limpa();

private:
    static constexpr int kNenhum = -1;

    struct No {
        int valor = 0;
        std::uint32_t prioridade = 0;
        int esquerda = kNenhum;
        int direita = kNenhum;
        std::size_t tamanho = 1;
        std::int64_t soma = 0;
    };

    std::size_t tamanhoDe(int no) const {
        return no == kNenhum ? 0 : nos_[static_cast<std::size_t>(no)].tamanho;
    }
    std::int64_t somaDe(int no) const {
        return no == kNenhum ? 0 : nos_[static_cast<std::size_t>(no)].soma;
    }
    No& em(int no) { return nos_[static_cast<std::size_t>(no)]; }
    const No& em(int no) const { return nos_[static_cast<std::size_t>(no)]; }

    /// Size and sum of `no` from its own count and its two subtrees.
    void atualiza(int no);
    /// Splits the tree `no` into its first `quantos` counts and the rest.
    void divide(int no, std::size_t quantos, int& antes, int& depois);
    /// Joins two trees, every count of `antes` ahead of every count of `depois`.
    int junta(int antes, int depois);
    int novoNo(int valor);
    /// Gives every node of the tree `no` back for reuse.
    void liberta(int no);

    std::vector<No> nos_;
    std::vector<int> livres_;
    int raiz_ = kNenhum;
    std::uint32_t semente_ = 0x9E3779B9U;
};
