#pragma once

#include "tools/lib/conexao.h"
#include "tools/lib/perifericos.h"
#include "tools/pdvterm/pdvterm_opcoes.h"

namespace ferramentas::pdvterm {

/// pdvterm's interactive mode: the local terminal in raw mode, keys to the
/// host as typed, the host's output shown as it comes, a status line at the
/// bottom, and the simulator's own keys (quit, new weight, scale on and off).
/// Returns the exit status.
int executaInterativo(const Opcoes& o, Conexao& conexao, Balanca& balanca);

}  // namespace ferramentas::pdvterm
