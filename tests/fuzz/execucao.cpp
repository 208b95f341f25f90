// One run: each event played on the host and its own outcome checked.

#include "execucao.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/mensagens.h"
#include "invariantes.h"
#include "resumo.h"

namespace eventos {

namespace {

/// Read buffer of the lookups.
constexpr std::size_t kBufferArquivos = 256;

}  // namespace

Execucao::Execucao(const std::filesystem::path& diretorio, Regional r)
    : nucleo_(janela_, sockets_, diretorio, r) {
    sockets_.tabela = &nucleo_.tabela;
    sockets_.tentativas = &tentativas_;
    sockets_.usuarios = diretorio / "usuario.txt";
    janela_.tabela = &nucleo_.tabela;
    janela_.sockets = &sockets_;
    janela_.tentativas = &tentativas_;
    janela_.diretorio = diretorio;
    janela_.separadorMilhar = r.separadorMilhar;
    // The files are small: a small buffer reads them as well (lines that
    // cross its end included) and costs far less under the address
    // checker than the large one, which is fresh memory at every lookup.
    nucleo_.arquivos.defineTamanhoBuffer(kBufferArquivos);
    nucleo_.servidor.btIniciar_Click();
    if (janela_.caption != "Termina") viola("the host did not start");
}

void Execucao::evento(const Evento& e) {
    anexosAntes_ = janela_.anexos.size();
    std::visit([this](const auto& ev) { joga(ev); }, e);
    confereSempre(nucleo_, sockets_, tentativas_);
    contaEvento();
}

/// The window's one-second timer: the scale tick, then the connection
/// server's (the refusal log's minute, the retry of a failed accept, the
/// waits after wrong operator codes). A tick sends a scale request to a
/// terminal that waits for its scale, and the operator prompt to one
/// showing "NAO ENCONTRADO" whose wait ends with an Enter kept; nothing else.
void Execucao::joga(const Tique&) {
    conta("timer tick");
    std::set<int> prompts;  // due
    std::set<int> talvez;   // allowed
    for (const ModeloTentativas::Fim& f : tentativas_.tique()) {
        const int n = slotDe(f.endereco);
        if (n != 0 && sockets_.conectado(n) &&
            nucleo_.tabela.terminais[static_cast<std::size_t>(n)].estado ==
                EstadoDialogo::OperadorNaoEncontrado) {
            (f.certo ? prompts : talvez).insert(n);
        }
    }
    sockets_.enviados.clear();
    nucleo_.espera.Timer1_Timer();
    nucleo_.servidor.Timer1_Timer();
    erros_.tique();
    cota_.tique();
    ++agora_;
    const std::vector<std::string> prompt = {"\x1b[H\x1b[J", "OPERADOR: "};
    const std::vector<std::string> pedePeso = {"\x1b[?24h\x1b[5i\x05\x1b[4i"};
    for (const auto& [n, envios] : sockets_.enviados) {
        if (envios.empty() || envios == pedePeso) continue;
        if (envios != prompt || (prompts.erase(n) == 0 && talvez.erase(n) == 0)) {
            std::string todos;
            for (const std::string& e : envios) todos += " [" + visivel(e) + "]";
            viola("a tick sent" + todos + " to terminal " + std::to_string(n) + " in estado " +
                  std::to_string(
                      numeroEstado(nucleo_.tabela.terminais[static_cast<std::size_t>(n)].estado)));
        }
        conta("operator prompt back at the end of a wait (tick)");
    }
    if (!prompts.empty()) viola("a wait ended with an Enter kept, and no prompt came back");
    if (anexosNovos() != 0) viola("a tick wrote to the log");
    if (tentativas_.tomaPerdoados() > 0) conta("wrong operator code forgiven (tick)");
}

int Execucao::lugarParaConhecido(const std::string& endereco) {
    if (!tentativas_.entrouDesdeInicio(endereco)) return 0;
    int slot = 0;
    for (int n = 1; n <= nucleo_.tabela.qtdConexoes; ++n) {
        const auto k = static_cast<std::size_t>(n);
        if (tentativas_.entrouNaConexao(n) || agora_ - aceitoEm_[k] < 60) continue;
        if (slot == 0 || ordemAceite_[k] < ordemAceite_[static_cast<std::size_t>(slot)]) slot = n;
    }
    return slot;
}

int Execucao::slotDe(const std::string& endereco) {
    for (int n = 1; n <= nucleo_.tabela.qtdConexoes; ++n) {
        const auto s = sockets_.sockets.find(n);
        if (s != sockets_.sockets.end() && s->second.remoto == endereco) return n;
    }
    return 0;
}

void Execucao::joga(const PedidoConexao& p) {
    const std::string& e = p.endereco;
    sockets_.resultadoAccept = {};
    if (p.falhaAceite) sockets_.resultadoAccept = {false, *p.falhaAceite, "accept failed"};
    // Only a listening socket hears requests.
    if (!sockets_.sockets[0].escutando) return;
    conta("connection request");

    const std::int64_t id = ++ultimoPedido_;
    sockets_.enderecoPedido = e;
    sockets_.pedidos[id] = e;
    int antigo = 0;
    for (int n = 1; n <= nucleo_.tabela.qtdConexoes; ++n) {
        if (sockets_.sockets.count(n) && sockets_.sockets[n].remoto == e) {
            antigo = n;
            break;
        }
    }
    // With every slot handed out, a new address takes the one whose
    // connection ended first (the lowest of equal ends); 0: all 32 open.
    int deixado = 0;
    std::uint64_t fimDeixado = 0;
    for (int n = 1; n <= nucleo_.tabela.qtdConexoes; ++n) {
        const std::uint64_t fim = sockets_.fechadoEm(n);
        if (fim != 0 && (deixado == 0 || fim < fimDeixado)) {
            deixado = n;
            fimDeixado = fim;
        }
    }
    const std::int32_t qtdAntes = nucleo_.tabela.qtdConexoes;
    const bool slotNovo = antigo == 0 && qtdAntes < TabelaTerminais::kMaxTerminais;
    // All 32 open: a known address takes the place of a connection that
    // has not logged in for a minute; the closed one's entry is due within
    // its address's bound and the sum's.
    const int tomado = antigo == 0 && !slotNovo && deixado == 0 ? lugarParaConhecido(e) : 0;
    std::string entradaTomado;
    if (tomado != 0) {
        const std::string antigoEndereco = sockets_.sockets[tomado].remoto;
        const std::int64_t tiques = agora_ - aceitoEm_[static_cast<std::size_t>(tomado)];
        if (erroDevido(antigoEndereco)) {
            entradaTomado =
                entradaErro(tomado, -3,
                            std::string("A conex\xE3o do endere\xE7o ") + antigoEndereco +
                                " ficou " + mensagens::duracao(static_cast<std::int32_t>(tiques)) +
                                " sem entrar com um c\xF3"
                                "digo de operador e foi fechada: o lugar foi dado ao terminal do "
                                "endere\xE7o " +
                                e + ", que j\xE1 entrou desde Inicia");
        }
    }
    const std::size_t conectadosAntes = janela_.conectados.size();
    const std::size_t recusadosAntes = sockets_.recusados.size();
    sockets_.enviados.clear();

    nucleo_.servidor.Server_ConnectionRequest(0, id);
    aceiteFalhando_ = false;  // any request taken off the listener ends a failing spell

    const bool recusado = sockets_.recusados.size() > recusadosAntes;
    // Neither accepted nor refused: the platform lets it go.
    sockets_.pedidos.erase(id);
    if (recusado) {
        if (antigo != 0 || slotNovo || deixado != 0 || tomado != 0) {
            viola("a request refused while its address, a new slot or a place left was there");
        }
        if (anexosNovos() > 1) viola("a refusal wrote more than one entry");
        if (anexosNovos() == 1 &&
            !comeca(janela_.anexos.back(),
                    std::string(kErro) + std::string(kRecusada) + e + "\r\n")) {
            viola("a refusal entry of another kind: " + visivel(janela_.anexos.back()));
        }
        if (nucleo_.tabela.qtdConexoes != qtdAntes) viola("a refusal changed the table");
        if (anexosNovos() == 1) cota_.logada();
        conta("request refused (all 32 connections open)");
        return;
    }
    if (antigo == 0 && !slotNovo && deixado == 0 && tomado == 0) {
        viola("a request taken while all 32 connections were open");
    }
    const int slot =
        antigo != 0 ? antigo : (slotNovo ? qtdAntes + 1 : (deixado != 0 ? deixado : tomado));
    // The entry of the connection closed for it comes first.
    std::size_t entradasAntes = 0;
    if (tomado != 0) {
        conta(entradaTomado.empty() ? "place of a connection without a login given, entry held back"
                                    : "place of a connection without a login given");
        if (!entradaTomado.empty()) {
            if (anexosNovos() < 1 || janela_.anexos[anexosAntes_] != entradaTomado) {
                viola("a place given without its entry: " +
                      (anexosNovos() < 1 ? std::string("none")
                                         : visivel(janela_.anexos[anexosAntes_])));
            }
            entradasAntes = 1;
        }
    }
    if (antigo != 0) conta("slot reused by address");
    if (antigo == 0 && !slotNovo) conta("place left longest ago given to a new address");
    // A new slot that the failed accept left without a terminal is given back.
    const bool slotNovoFica = slotNovo && sockets_.resultadoAccept.ok;
    if (nucleo_.tabela.qtdConexoes != (slotNovoFica ? qtdAntes + 1 : qtdAntes)) {
        viola("a request left qtdConexoes at " + std::to_string(nucleo_.tabela.qtdConexoes));
    }
    if (!sockets_.resultadoAccept.ok) {
        // Its entry counts for the address that asked, within the bound.
        const std::string esperado =
            entradaErro(slot, sockets_.resultadoAccept.numero, sockets_.resultadoAccept.descricao);
        const bool devida = erroDevido(e);
        if (anexosNovos() != entradasAntes + (devida ? 1u : 0u) ||
            (devida && janela_.anexos.back() != esperado)) {
            viola(devida ? "a failed accept without its one error entry"
                         : "a failed accept logged beyond its address's bound");
        }
        if (sockets_.conectado(slot)) viola("a failed accept left a connection open");
        conta(devida ? "accept failed" : "accept failed, entry held back");
        return;
    }
    if (!sockets_.conectado(slot) || sockets_.sockets[slot].remoto != e) {
        viola("the accepted connection is not open on slot " + std::to_string(slot));
    }
    if (janela_.conectados.size() != conectadosAntes + 1 ||
        janela_.conectados.back() != e + " - " + std::to_string(slot)) {
        viola("no list line for the accepted connection");
    }
    const std::vector<std::string> prompt = {"\x1b[H\x1b[J", "OPERADOR: "};
    if (sockets_.enviados[slot] != prompt) viola("a new terminal not greeted with the prompt");
    if (anexosNovos() != entradasAntes) viola("an accepted connection wrote to the log");
    aceitoEm_[static_cast<std::size_t>(slot)] = agora_;
    ordemAceite_[static_cast<std::size_t>(slot)] = ++aceites_;
    tentativas_.conectou(slot);
    conta(tentativas_.esperando(e) ? "connection accepted while its address waits"
                                   : "connection accepted");
}

void Execucao::joga(const Bloco& d) {
    const std::string_view bloco = d.bytes;
    const std::vector<int> abertos = sockets_.abertos();
    if (d.fora || abertos.empty()) {
        // The platform reports arrivals only on open connections; anything
        // else must change nothing.
        const std::int16_t i = d.indiceFora;
        const std::size_t chamadas = sockets_.chamadas.size();
        const std::uint8_t atual = nucleo_.tabela.terminalAtual;
        if (!indiceTerminal(i)) {
            nucleo_.servidor.Server_DataArrival(i);
            if (sockets_.chamadas.size() != chamadas || anexosNovos() != 0 ||
                nucleo_.tabela.terminalAtual != atual) {
                viola("an arrival on index " + std::to_string(i) + " was acted on");
            }
            conta("arrival on an index outside the table");
        }
        return;
    }
    const int n = abertos[d.conexao % abertos.size()];
    const std::string endereco = sockets_.sockets[n].remoto;
    const bool esperava = tentativas_.esperando(endereco);
    const Terminal antes = nucleo_.tabela.terminais[static_cast<std::size_t>(n)];
    const std::size_t enviosAntes = sockets_.enviados[n].size();
    sockets_.sockets[n].pendente = std::string(bloco);
    tentativas_.entregando(bloco);
    nucleo_.servidor.Server_DataArrival(static_cast<std::int16_t>(n));
    tentativas_.entregando({});
    // Data is left unread only by a terminal held back by its pace of items.
    if (!sockets_.sockets[n].pendente.empty() && nucleo_.servidor.ritmo().saldo(n) > 0) {
        viola("an arrival left data unread");
    }
    if (nucleo_.tabela.tecla != std::string(1, '\0')) viola("an arrival left a key behind");
    if (esperava) {
        // The address waits after wrong codes: no key is taken, nothing
        // echoed, nothing logged; only an Enter after "NAO ENCONTRADO" is
        // kept for the end of the wait.
        const Terminal& t = nucleo_.tabela.terminais[static_cast<std::size_t>(n)];
        if (sockets_.enviados[n].size() != enviosAntes || anexosNovos() != 0) {
            viola("a terminal whose address waits was answered");
        }
        if (t.estado != antes.estado || t.campo != antes.campo || t.posicao != antes.posicao ||
            t.editando != antes.editando) {
            viola("a key was taken while its address waits");
        }
        const bool naoEncontrado = antes.estado == EstadoDialogo::OperadorNaoEncontrado;
        if (tentativas_.bloqueado(endereco, naoEncontrado, bloco)) {
            conta("Enter kept during a wait");
        }
        conta(bloco.empty() ? "idle tick while its address waits"
                            : "block dropped: its address waits");
    }
    conta(bloco.empty() ? "arrival of an empty block" : "arrival of a block");
}

void Execucao::joga(const ErroSocket& e) {
    const std::int32_t numero = e.numero;
    const std::string& descricao = e.descricao;
    const std::vector<int> abertos = sockets_.abertos();
    // Errors come from open connections, or from the listener: a failed
    // accept, or (perdeEscuta) the listener itself lost.
    int i = 0;
    if (!e.daEscuta && !abertos.empty()) i = abertos[e.conexao % abertos.size()];
    if (i == 0 && !sockets_.sockets[0].escutando) return;
    const std::string enderecoErro = sockets_.sockets[i].remoto;
    const bool escutaPerdida = i == 0 && e.perdeEscuta;
    if (escutaPerdida) sockets_.sockets[0].escutando = false;
    nucleo_.servidor.Server_Error(static_cast<std::int16_t>(i), numero, descricao);
    if (escutaPerdida) {
        // The window must not claim a listening state it does not have.
        if (anexosNovos() != 1 || !comeca(janela_.anexos.back(), entradaErro(0, numero, "")) ||
            janela_.anexos.back().find(descricao) == std::string::npos) {
            viola("a lost listener without its one error entry");
        }
        if (janela_.caption != "Inicia" || nucleo_.tabela.qtdConexoes != 0 ||
            !janela_.conectados.empty() || !sockets_.abertos().empty()) {
            viola("a lost listener left the host as if it listened");
        }
        conta("listener lost");
        return;
    }
    if (i == 0) {
        // The listener still listens: a failed accept, logged once while
        // the accepts keep failing (in the host's words around the
        // socket's description), and listening goes on.
        const std::size_t esperadas = aceiteFalhando_ ? 0 : 1;
        if (anexosNovos() != esperadas) {
            viola("a failed accept logged " + std::to_string(anexosNovos()) + " times");
        }
        if (esperadas == 1 && (!comeca(janela_.anexos.back(), entradaErro(0, numero, "")) ||
                               janela_.anexos.back().find(descricao) == std::string::npos)) {
            viola("a failed accept's entry of another kind: " + visivel(janela_.anexos.back()));
        }
        if (janela_.caption != "Termina" || !sockets_.sockets[0].escutando) {
            viola("a failed accept stopped the listener");
        }
        aceiteFalhando_ = true;
    } else if (erroDevido(enderecoErro)) {
        if (anexosNovos() != 1 || janela_.anexos.back() != entradaErro(i, numero, descricao)) {
            viola("a socket error without its one error entry");
        }
    } else {
        if (anexosNovos() != 0) viola("a socket error logged beyond its address's bound");
        conta("error on a terminal: entry held back");
    }
    if (i > 0 && sockets_.conectado(i)) viola("a socket error left its connection open");
    if (i == 0) {
        conta("error on the listener");
    } else {
        conta(numero == 1 || numero == 10054 ? "error on a terminal: reset"
                                             : "error on a terminal: other number");
    }
}

void Execucao::joga(const FechamentoEmOrdem& f) {
    const std::vector<int> abertos = sockets_.abertos();
    if (abertos.empty()) return;
    // The terminal ended the connection in order: the platform lets it go
    // and says nothing.
    sockets_.termina(abertos[f.conexao % abertos.size()]);
    conta("connection closed in order by the terminal");
}

void Execucao::joga(const Clique& c) {
    sockets_.resultadoListen = {};
    if (c.falhaEscuta) sockets_.resultadoListen = {false, *c.falhaEscuta, "listen failed"};
    const bool iniciava = janela_.caption == "Inicia";
    const int escutas = sockets_.escutas;
    nucleo_.servidor.btIniciar_Click();
    if (iniciava) {
        aceiteFalhando_ = false;
        tentativas_.inicia();  // no address has logged in since
    }
    if (iniciava) {
        if (sockets_.escutas == escutas) {
            // The host turned the port down itself: it says so and waits.
            if (janela_.caption != "Inicia" || sockets_.sockets[0].escutando ||
                anexosNovos() != 1 || !comeca(janela_.anexos.back(), kErro)) {
                viola("a port turned down without one error entry");
            }
            conta("Inicia: port turned down");
        } else if (sockets_.resultadoListen.ok) {
            if (janela_.caption != "Termina" || !sockets_.sockets[0].escutando) {
                viola("Inicia did not start listening");
            }
            // Only the check of the two data files may write: an entry for
            // each file that has a problem.
            if (anexosNovos() > 2) viola("a listen that worked wrote more than the files' entries");
            for (std::size_t k = janela_.anexos.size() - anexosNovos(); k < janela_.anexos.size();
                 ++k) {
                if (!comeca(janela_.anexos[k], std::string(kErro) + "Arquivo: ")) {
                    viola("a listen that worked wrote to the log");
                }
            }
            conta("Inicia: listening");
        } else {
            if (janela_.caption != "Inicia") viola("a failed listen changed the caption");
            if (anexosNovos() != 1 ||
                janela_.anexos.back() != entradaErro(0, sockets_.resultadoListen.numero,
                                                     sockets_.resultadoListen.descricao)) {
                viola("a failed listen without its one error entry");
            }
            conta("Inicia: listen failed");
        }
        if (nucleo_.tabela.qtdConexoes != 0) viola("Inicia left connections counted");
        return;
    }
    if (janela_.caption != "Inicia" || sockets_.sockets[0].escutando ||
        !janela_.conectados.empty() || nucleo_.tabela.qtdConexoes != 0 ||
        !sockets_.abertos().empty()) {
        viola("Termina left something open");
    }
    for (const auto& [n, s] : sockets_.sockets) {
        if (n > 0) viola("Termina left socket " + std::to_string(n));
    }
    conta("Termina");
}

void Execucao::joga(const OpcoesImpressao& o) {
    janela_.chkImprimir = o.imprimir;
    janela_.opcao = o.opcao;
    conta("print options changed");
}

void Execucao::joga(const TextoPorta& p) {
    janela_.porta = p.texto;
    conta("port text changed");
}

}  // namespace eventos
