#include "sale/guarda_operador.h"

#include <algorithm>

#include "common/entrada_erro.h"
#include "common/mensagens.h"

bool GuardaOperador::segura() {
    if (tentativas_.tamanho() == 0) return false;  // nobody has a wrong code
    const std::string endereco = enderecoAtual();
    if (!tentativas_.esperando(endereco)) return false;
    if (tabela_.tecla == "\r" && tabela_.atual().estado == EstadoDialogo::OperadorNaoEncontrado) {
        tentativas_.guardaEnter(endereco);
    }
    return true;
}

void GuardaOperador::codigoErrado() {
    const std::string endereco = enderecoAtual();
    const TentativasOperador::Decisao d =
        tentativas_.errou(endereco, [this](const std::string& e) { return ocupaSlot(e); });
    if (!d.registra) return;
    log_.anexaLog(entradaErro(tabela_.terminalAtual, kCodigoEntrada,
                              mensagens::tentativasOperador(d.seguidos, endereco, d.espera)));
}

void GuardaOperador::codigoCerto() {
    if (tentativas_.tamanho() == 0) return;
    tentativas_.acertou(enderecoAtual());
}

bool GuardaOperador::ocupaSlot(const std::string& endereco) {
    for (int n = 1; n <= tabela_.qtdConexoes && n <= TabelaTerminais::kMaxTerminais; ++n) {
        if (sockets_.remoteHostIP(n) == endereco) return true;
    }
    return false;
}

std::vector<int> GuardaOperador::tique() {
    std::vector<int> slots;
    for (const std::string& endereco : tentativas_.tique()) {
        // One slot at most has the address: a terminal that comes back from it
        // takes its old slot.
        for (int n = 1; n <= tabela_.qtdConexoes && n <= TabelaTerminais::kMaxTerminais; ++n) {
            const Terminal& t = tabela_.terminais[static_cast<std::size_t>(n)];
            if (t.estado == EstadoDialogo::OperadorNaoEncontrado && sockets_.conectado(n) &&
                sockets_.remoteHostIP(n) == endereco) {
                slots.push_back(n);
                break;
            }
        }
    }
    std::sort(slots.begin(), slots.end());
    return slots;
}
