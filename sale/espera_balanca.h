#pragma once

// `Timer1_Timer` keeps its name from the design: see "Names kept from the
// design" in docs/development.md.

#include "interfaces/conjunto_sockets.h"
#include "sale/dialogo.h"
#include "terminal/terminais.h"

/// The scale wait: on every tick of the one-second timer, lowers each running
/// countdown and gives the dialogue one step for a terminal whose countdown
/// has just reached 0.
class EsperaBalanca {
public:
    EsperaBalanca(TabelaTerminais& tabela, ConjuntoSockets& sockets, DialogoVenda& dialogo)
        : tabela_(tabela), sockets_(sockets), dialogo_(dialogo) {}

    /// The handler of the timer's tick.
    void Timer1_Timer();

private:
    TabelaTerminais& tabela_;
    ConjuntoSockets& sockets_;
    DialogoVenda& dialogo_;
};
