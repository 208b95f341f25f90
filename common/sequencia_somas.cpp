/*
 * Keeps a sequence of integers in a randomised balanced tree, so that reading by position, summing
 * a prefix and replacing a range avoid walking the whole sequence. A node stores no position: it
 * follows from the subtree sizes, with the left subtree before the node and the right one after
 * it. Each node also holds its subtree's sum. Edits split the tree and join the parts again,
 * recomputing both totals on the way back up. Nodes are vector indices, and freed ones are reused.
 */
#include "common/sequencia_somas.h"

int SequenciaSomas::valor(std::size_t indice) const {
    int no = raiz_;
    while (no != kNenhum) {
        const std::size_t esquerda = tamanhoDe(em(no).esquerda);
        if (indice < esquerda) {
            no = em(no).esquerda;
        } else if (indice == esquerda) {
            return em(no).valor;
        } else {
            // Skips the left subtree and this node: with 3 on the left, index 5 becomes index 1 on
            // the right.
            indice -= esquerda + 1;
            no = em(no).direita;
        }
    }
    return 0;  // beyond the end; callers stay below tamanho()
}

std::int64_t SequenciaSomas::somaAntes(std::size_t quantos) const {
    std::int64_t soma = 0;
    int no = raiz_;
    while (no != kNenhum && quantos > 0) {
        const std::size_t esquerda = tamanhoDe(em(no).esquerda);
        if (quantos <= esquerda) {
            no = em(no).esquerda;
        } else {
            // Everything to the left and the node itself lie within the prefix, so their sums are
            // taken whole. A count beyond the end gives the total.
            soma += somaDe(em(no).esquerda) + em(no).valor;
            quantos -= esquerda + 1;
            no = em(no).direita;
        }
    }
    return soma;
}

void SequenciaSomas::substitui(std::size_t inicio, std::size_t quantos,
                               std::span<const int> novos) {
    int antes = kNenhum;
    int resto = kNenhum;
    int velhos = kNenhum;
    int depois = kNenhum;
    divide(raiz_, inicio, antes, resto);
    divide(resto, quantos, velhos, depois);
    // Freeing before creating lets the new nodes take over the old slots. Until `raiz_` is set
    // below, it does not describe the sequence.
    liberta(velhos);
    int meio = kNenhum;
    for (const int v : novos) meio = junta(meio, novoNo(v));
    raiz_ = junta(junta(antes, meio), depois);
}

void SequenciaSomas::limpa() {
    nos_.clear();
    livres_.clear();
    raiz_ = kNenhum;
}

// The children's totals must already be right, so callers update from the bottom up.
void SequenciaSomas::atualiza(int no) {
    No& n = em(no);
    n.tamanho = 1 + tamanhoDe(n.esquerda) + tamanhoDe(n.direita);
    n.soma = n.valor + somaDe(n.esquerda) + somaDe(n.direita);
}

void SequenciaSomas::divide(int no, std::size_t quantos, int& antes, int& depois) {
    if (no == kNenhum) {
        antes = kNenhum;
        depois = kNenhum;
        return;
    }
    const std::size_t esquerda = tamanhoDe(em(no).esquerda);
    if (quantos <= esquerda) {
        int parte = kNenhum;
        divide(em(no).esquerda, quantos, antes, parte);
        // The part of the left subtree past the cut still precedes this node, so it stays as its
        // left child.
        em(no).esquerda = parte;
        depois = no;
    } else {
        int parte = kNenhum;
        divide(em(no).direita, quantos - esquerda - 1, parte, depois);
        em(no).direita = parte;
        antes = no;
    }
    atualiza(no);
}

// Everything in `antes` stays before everything in `depois`. The higher priority becomes the root,
// which keeps the tree balanced on average.
int SequenciaSomas::junta(int antes, int depois) {
    if (antes == kNenhum) return depois;
    if (depois == kNenhum) return antes;
    if (em(antes).prioridade > em(depois).prioridade) {
        const int direita = junta(em(antes).direita, depois);
        em(antes).direita = direita;
        atualiza(antes);
        return antes;
    }
    const int esquerda = junta(antes, em(depois).esquerda);
    em(depois).esquerda = esquerda;
    atualiza(depois);
    return depois;
}

int SequenciaSomas::novoNo(int valor) {
    // xorshift32: cheap, and the same priorities on every run.
    semente_ ^= semente_ << 13;
    semente_ ^= semente_ >> 17;
    semente_ ^= semente_ << 5;
    No n;
    n.valor = valor;
    n.prioridade = semente_;
    n.soma = valor;
    if (!livres_.empty()) {
        const int no = livres_.back();
        livres_.pop_back();
        // Overwriting the whole node also clears the child links left from its earlier use.
        em(no) = n;
        return no;
    }
    nos_.push_back(n);
    return static_cast<int>(nos_.size() - 1);
}

void SequenciaSomas::liberta(int no) {
    if (no == kNenhum) return;
    const std::size_t primeiro = livres_.size();
    livres_.push_back(no);
    // The freed list itself is the walk's stack: every node pushed is freed
    // and its children pushed after it.
    for (std::size_t i = primeiro; i < livres_.size(); ++i) {
        // Freed nodes stay in `nos_`, so their links can still be read. The loop goes by index
        // because push_back may move the list's storage.
        const No& n = em(livres_[i]);
        if (n.esquerda != kNenhum) livres_.push_back(n.esquerda);
        if (n.direita != kNenhum) livres_.push_back(n.direita);
    }
}
