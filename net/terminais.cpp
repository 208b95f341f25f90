/*
 * Resets a slot's dialogue fields in place, before a newly accepted connection's first step.
 */
#include "net/terminais.h"

void TabelaTerminais::ZeraTerminal(std::int16_t n) {
    // Index 0 passes too; a number outside the range changes nothing.
    if (n < 0 || n > kMaxTerminais) {
        return;
    }
    Terminal& t = terminais[static_cast<std::size_t>(n)];
    t.posicao = 0;
    t.estado = 0;
    t.editando = 0;
    t.operador.clear();
    t.descricao.clear();
    t.produto.clear();
    t.quantidade.clear();
    t.valor.clear();
}
