#include "sale/guarda_operador.h"

#include <algorithm>
#include <optional>

#include "common/entrada_erro.h"
#include "common/mensagens.h"

namespace {

/// "N códigos de operador errados vieram de terminais que não entraram desde
/// Inicia (o último do endereço A): esses terminais agora esperam D entre um
/// código e outro, os que já entraram não esperam (alguém pode estar
/// tentando adivinhar um código)", as Windows-1252 bytes: the pool of every
/// address's wrong codes is empty.
std::string tentativasDeMuitos(std::uint32_t erros, const std::string& endereco,
                               std::int32_t segundos) {
    return std::to_string(erros)
        .append(
            " c\xF3"
            "digos de operador errados vieram de terminais que n\xE3o entraram desde "
            "Inicia (o \xFAltimo do endere\xE7o ")
        .append(endereco)
        .append("): esses terminais agora esperam ")
        .append(mensagens::duracao(segundos))
        .append(
            " entre um c\xF3"
            "digo e outro, os que j\xE1 entraram n\xE3o esperam (algu\xE9m pode estar "
            "tentando adivinhar um c\xF3"
            "digo)");
}

}  // namespace

bool GuardaOperador::segura() {
    // Nobody has a wrong code, and the pool of them holds one.
    if (tentativas_.tamanho() == 0 && !tentativas_.conjuntoVazio()) return false;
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
    if (!d.registra || !pedeCota(endereco)) return;
    log_.anexaLog(entradaErro(tabela_.terminalAtual, kCodigoEntrada,
                              d.doConjunto
                                  ? tentativasDeMuitos(d.erros, endereco, d.espera)
                                  : mensagens::tentativasOperador(d.erros, endereco, d.espera)));
}

void GuardaOperador::codigoCerto() {
    const int n = tabela_.terminalAtual;
    if (n >= 1 && n <= TabelaTerminais::kMaxTerminais) {
        entrouNaConexao_[static_cast<std::size_t>(n)] = true;
    }
    const std::string endereco = enderecoAtual();
    const std::optional<std::uint32_t> erros =
        tentativas_.tamanho() == 0 ? std::nullopt : tentativas_.acertou(endereco);
    // The sum's bound is asked as the address stood before this login.
    const bool registra = erros && pedeCota(endereco);
    tentativas_.entrou(endereco, n);
    if (!registra) return;
    log_.anexaLog(entradaErro(tabela_.terminalAtual, kCodigoEntrada,
                              mensagens::acertoAposTentativas(*erros, endereco)));
}

bool GuardaOperador::pedeCota(const std::string& endereco) {
    // The 32 known addresses have each their own bound, and the shop is to
    // hear of every one of them: their entries stay out of the sum.
    return tentativas_.conhecido(endereco) || cota_.pede();
}

void GuardaOperador::conectou(int n) {
    if (n >= 1 && n <= TabelaTerminais::kMaxTerminais) {
        entrouNaConexao_[static_cast<std::size_t>(n)] = false;
    }
}

bool GuardaOperador::entrouNaConexao(int n) const {
    return n >= 1 && n <= TabelaTerminais::kMaxTerminais &&
           entrouNaConexao_[static_cast<std::size_t>(n)];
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
