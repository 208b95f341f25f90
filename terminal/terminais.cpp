/*
 * Returns a terminal's slot to the start of the sale dialogue and tells the dialogue's defined
 * states from stray values.
 */
#include "terminal/terminais.h"

void TabelaTerminais::ZeraTerminal(std::int16_t n) {
    // The array holds kMaxTerminais + 1 records, so 32 passes and 33 returns.
    if (n < 0 || n > kMaxTerminais) {
        return;
    }
    Terminal& t = terminais[static_cast<std::size_t>(n)];
    t.posicao = 0;
    t.estado = EstadoDialogo::PromptOperador;
    // Left at 1, this would make the next Gget return 0 and start no field.
    t.editando = 0;
    t.operador.clear();
    t.descricao.clear();
    t.produto.clear();
    t.quantidade.clear();
    t.valor.clear();
}

bool estadoConhecido(EstadoDialogo estado) {
    // No default: a new state that is missing here is a -Wswitch error.
    switch (estado) {
        case EstadoDialogo::PromptOperador:
        case EstadoDialogo::CodigoOperador:
        case EstadoDialogo::PromptProduto:
        case EstadoDialogo::CodigoProduto:
        case EstadoDialogo::PromptQuantidade:
        case EstadoDialogo::Quantidade:
        case EstadoDialogo::PedePeso:
        case EstadoDialogo::AguardaPeso:
        case EstadoDialogo::FechaItem:
        case EstadoDialogo::OperadorNaoEncontrado:
            return true;
    }
    // Reached by a held value that matches no enumerator, such as 8.
    return false;
}
