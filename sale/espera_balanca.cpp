#include "sale/espera_balanca.h"

void EsperaBalanca::Timer1_Timer() {
    const std::int32_t n = tabela_.qtdConexoes;
    for (std::int32_t i = 1; i <= n && i <= TabelaTerminais::kMaxTerminais; ++i) {
        Terminal& t = tabela_.terminais[static_cast<std::size_t>(i)];
        if (t.espera <= 0) continue;
        --t.espera;
        if (t.espera != 0) continue;
        // A countdown of a connection that is no longer open is dropped: asking
        // its scale again would only send into a closed socket.
        if (!sockets_.conectado(i)) continue;
        const std::uint8_t anterior = tabela_.terminalAtual;
        tabela_.terminalAtual = static_cast<std::uint8_t>(i);
        dialogo_.TrataTerminais();
        tabela_.terminalAtual = anterior;
    }
}
