#include "sale/guarda_operador.h"

#include <algorithm>
#include <optional>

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
    // The addresses in use are read only when the table needs room, and then
    // once: the table is scanned whole to find the address to forget.
    std::optional<std::vector<std::string>> emUso;
    const auto ocupa = [this, &emUso](const std::string& e) {
        if (!emUso) emUso = enderecosEmUso();
        return std::find(emUso->begin(), emUso->end(), e) != emUso->end();
    };
    const TentativasOperador::Decisao d = tentativas_.errou(endereco, ocupa);
    if (!d.registra) return;
    log_.anexaLog(entradaErro(tabela_.terminalAtual, kCodigoEntrada,
                              mensagens::tentativasOperador(d.erros, endereco, d.espera)));
}

void GuardaOperador::codigoCerto() {
    if (tentativas_.tamanho() == 0) return;
    const std::string endereco = enderecoAtual();
    const std::optional<std::uint32_t> erros = tentativas_.acertou(endereco);
    if (!erros) return;
    log_.anexaLog(entradaErro(tabela_.terminalAtual, kCodigoEntrada,
                              mensagens::acertoAposTentativas(*erros, endereco)));
}

std::vector<std::string> GuardaOperador::enderecosEmUso() {
    std::vector<std::string> enderecos;
    for (int n = 1; n <= tabela_.qtdConexoes && n <= TabelaTerminais::kMaxTerminais; ++n) {
        enderecos.push_back(sockets_.remoteHostIP(n));
    }
    return enderecos;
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
