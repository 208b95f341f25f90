#pragma once

// The coverage summary of the core targets: what the inputs reach (dialogue
// states and their steps, events and error paths, kinds of sends), counted
// only when PDV_FUZZ_RESUMO asked for it (eventos::iniciaResumo) and printed
// at exit.

#include <string>
#include <string_view>

namespace eventos {

/// One more time through `caminho` (an event or an error path).
void conta(const std::string& caminho);

/// Terminal `n` seen in `estado`; a change from the last one seen on it is a step.
void observaEstado(int n, int estado);

/// A send of `texto` to terminal `n`, which is in `estado`: counted by kind.
void contaEnvio(int n, int estado, std::string_view texto);

/// A new input: one more, and no state seen on any terminal yet.
void contaEntrada();

/// One more event played.
void contaEvento();

}  // namespace eventos
