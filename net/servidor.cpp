#include "net/servidor.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "common/entrada_erro.h"
#include "common/mensagens.h"
#include "common/numero.h"

namespace {
// The window's log texts, as Windows-1252 bytes.
constexpr std::string_view kConexaoRecusada = "Conex\xE3o recusada: ";

/// Number of the entry for a port text whose value is 0 (empty, letters, "0",
/// "0.4"), which would let the system pick a port no terminal can know. It is
/// no error of the sockets but the host's own refusal: -1, the number the
/// socket set also gives a port beyond the TCP ports, so both refusals of a
/// typed port read alike.
constexpr std::int32_t kCodigoPortaZero = -1;
/// Lines a refusal entry ends with when refusals before it were not logged.
constexpr std::string_view kRecusasOmitidas = "Recusas n\xE3o registradas: ";
constexpr std::string_view kRecusasOmitidasOutros =
    "Recusas n\xE3o registradas de outros endere\xE7os: ";

/// "A conexão do endereço A ficou D sem entrar com um código de operador e
/// foi fechada: o lugar foi dado ao terminal do endereço B, que já entrou
/// desde Inicia".
std::string lugarDado(const std::string& antigo, std::int64_t tiques, const std::string& novo) {
    return std::string("A conex\xE3o do endere\xE7o ")
        .append(antigo)
        .append(" ficou ")
        .append(mensagens::duracao(static_cast<std::int32_t>(
            std::min<std::int64_t>(tiques, std::numeric_limits<std::int32_t>::max()))))
        .append(
            " sem entrar com um c\xF3"
            "digo de operador e foi fechada: o lugar foi dado ao terminal do endere\xE7o ")
        .append(novo)
        .append(", que j\xE1 entrou desde Inicia");
}
}  // namespace

void ServidorConexoes::registraErro(std::int32_t conexao, std::int32_t numero,
                                    std::string_view descricao) {
    log_.anexaLog(entradaErro(conexao, numero, descricao));
}

void ServidorConexoes::registraErroTerminal(std::int32_t conexao, const std::string& endereco,
                                            std::int32_t numero, std::string_view descricao) {
    // The entry keeps its form: what was not logged is not counted in it.
    if (errosTerminais_.pede(endereco).registra && cota_.pede()) {
        registraErro(conexao, numero, descricao);
    }
}

void ServidorConexoes::recusaConexao(std::int64_t pedido, const std::string& endereco) {
    // All 32 connections are open: turn the newcomer away at once and leave
    // the others be.
    sockets_.recusa(pedido);
    const LimiteEntradas::Decisao d = recusas_.pede(endereco);
    if (!d.registra || !cota_.pede()) return;
    std::string entrada = entradaErroDe(kConexaoRecusada, endereco, mensagens::kLotado);
    if (d.omitidas > 0) {
        entrada += "\r\n";
        entrada += kRecusasOmitidas;
        entrada += std::to_string(d.omitidas);
    }
    if (d.omitidasOutros > 0) {
        entrada += "\r\n";
        entrada += kRecusasOmitidasOutros;
        entrada += std::to_string(d.omitidasOutros);
    }
    log_.anexaLog(entrada);
}

void ServidorConexoes::btIniciar_Click() {
    if (painel_.captionIniciar() == "Inicia") {
        tabela_.qtdConexoes = 0;
        aceiteFalhando_ = false;
        guarda_.inicia();
        const std::int32_t porta = numero::paraInt32(numero::valor(painel_.textoPorta()));
        if (porta == 0) {
            // Nothing is asked of the sockets; the caption stays "Inicia".
            registraErro(0, kCodigoPortaZero, mensagens::kPortaZero);
            return;
        }
        sockets_.defineLocalPort(0, porta);
        const ResultadoSocket r = sockets_.listen(0);
        if (!r.ok) {
            // The caption stays "Inicia", so the person can fix the port and try again.
            registraErro(0, r.numero, r.descricao);
            return;
        }
        painel_.defineCaptionIniciar("Termina");
        arquivos_.verificaNoInicio();
        return;
    }
    para();
}

void ServidorConexoes::para() {
    aceiteFalhando_ = false;
    painel_.defineCaptionIniciar("Inicia");
    painel_.limpaConectados();
    retidos_.fill(std::nullopt);
    adiados_.fill(false);
    while (tabela_.qtdConexoes > 0) {
        sockets_.close(tabela_.qtdConexoes);
        sockets_.destroi(tabela_.qtdConexoes);
        --tabela_.qtdConexoes;
    }
    sockets_.close(0);
}

void ServidorConexoes::Server_ConnectionRequest(std::int16_t i, std::int64_t pedido) {
    const std::string endereco = sockets_.remoteHostIP(i);
    aceiteFalhando_ = false;  // the listener accepts again

    std::int32_t slot = 0;
    for (std::int32_t n = 1; n <= tabela_.qtdConexoes; ++n) {
        if (sockets_.remoteHostIP(n) == endereco) {
            sockets_.close(n);
            slot = n;
            break;
        }
    }
    bool slotNovo = false;
    if (slot == 0 && tabela_.qtdConexoes < TabelaTerminais::kMaxTerminais) {
        ++tabela_.qtdConexoes;
        slot = tabela_.qtdConexoes;
        sockets_.cria(slot);
        slotNovo = true;
    }
    if (slot == 0) {
        // Every slot is handed out: a new address takes the place of the
        // terminal that left longest ago (its socket is closed already), and
        // only 32 open connections turn it away.
        slot = slotFechadoHaMaisTempo();
        // All 32 connections open: a terminal the shop knows is not kept out
        // by connections that do not log in.
        if (slot == 0) slot = lugarParaConhecido(endereco);
        if (slot == 0) {
            recusaConexao(pedido, endereco);
            return;
        }
    }

    sockets_.defineLocalPort(slot, 0);
    const ResultadoSocket r = sockets_.accept(slot, pedido);
    if (!r.ok) {
        registraErroTerminal(slot, endereco, r.numero, r.descricao);
        if (slotNovo) {
            // A new slot that no terminal took is given back.
            sockets_.destroi(slot);
            --tabela_.qtdConexoes;
        }
        return;
    }
    aceitoEm_[static_cast<std::size_t>(slot)] = agora_;
    ordemAceite_[static_cast<std::size_t>(slot)] = ++aceites_;
    guarda_.conectou(slot);
    retidos_[static_cast<std::size_t>(slot)].reset();
    adiados_[static_cast<std::size_t>(slot)] = false;
    tabela_.terminalAtual = static_cast<std::uint8_t>(slot);
    tabela_.ZeraTerminal(static_cast<std::int16_t>(slot));
    dialogo_.TrataTerminais();
    // Kept on purpose: a terminal that comes back gets one more line, never
    // its old one replaced.
    painel_.adicionaConectado(sockets_.remoteHostIP(tabela_.terminalAtual) + " - " +
                              std::to_string(slot));
}

std::int32_t ServidorConexoes::slotFechadoHaMaisTempo() {
    std::int32_t slot = 0;
    std::uint64_t maisAntigo = 0;
    for (std::int32_t n = 1; n <= tabela_.qtdConexoes; ++n) {
        const std::uint64_t fim = sockets_.fechadoEm(n);
        if (fim != 0 && (slot == 0 || fim < maisAntigo)) {
            slot = n;
            maisAntigo = fim;
        }
    }
    return slot;
}

std::int32_t ServidorConexoes::lugarParaConhecido(const std::string& endereco) {
    if (!guarda_.entrouDesdeInicio(endereco)) return 0;
    std::int32_t slot = 0;
    for (std::int32_t n = 1; n <= tabela_.qtdConexoes; ++n) {
        const std::int64_t desde = aceitoEm_[static_cast<std::size_t>(n)];
        if (guarda_.entrouNaConexao(n) || agora_ - desde < kTiquesParaEntrar) continue;
        if (slot == 0 || ordemAceite_[static_cast<std::size_t>(n)] <
                             ordemAceite_[static_cast<std::size_t>(slot)]) {
            slot = n;
        }
    }
    if (slot == 0) return 0;
    const std::string antigo = sockets_.remoteHostIP(slot);
    registraErroTerminal(
        slot, antigo, kCodigoLugarDado,
        lugarDado(antigo, agora_ - aceitoEm_[static_cast<std::size_t>(slot)], endereco));
    sockets_.close(slot);
    return slot;
}

void ServidorConexoes::Server_DataArrival(std::int16_t i) {
    if (i < 1 || i > TabelaTerminais::kMaxTerminais) return;
    // Held back by its pace: what arrived waits in the socket (and, once its
    // buffers are full, in the terminal), in order.
    if (retidos_[static_cast<std::size_t>(i)]) {
        adiados_[static_cast<std::size_t>(i)] = true;
        return;
    }
    // One read per notification: the socket set hands a long block in
    // slices, each a data arrival of its own, so each slice ends with its
    // idle tick, as a block that arrived in pieces does.
    alimenta(i, sockets_.leDados(i));
}

void ServidorConexoes::alimenta(std::int16_t i, std::string_view dados) {
    tabela_.terminalAtual = static_cast<std::uint8_t>(i);
    for (std::size_t k = 0; k < dados.size(); ++k) {
        if (!podeSeguir(i)) {
            retidos_[static_cast<std::size_t>(i)] = std::string(dados.substr(k));
            tabela_.tecla.assign(1, '\0');  // no key left for the scale's tick
            return;
        }
        tabela_.tecla.assign(1, dados[k]);
        dialogo_.TrataTerminais();
    }
    tabela_.tecla.assign(1, '\0');  // the idle tick
    if (!podeSeguir(i)) {
        retidos_[static_cast<std::size_t>(i)] = std::string();
        return;
    }
    dialogo_.TrataTerminais();
}

bool ServidorConexoes::podeSeguir(std::int16_t i) {
    // The step at FechaItem closes the item, whatever the key.
    return tabela_.terminais[static_cast<std::size_t>(i)].estado != EstadoDialogo::FechaItem ||
           ritmo_.fecha(i);
}

void ServidorConexoes::retomaRetidos() {
    for (std::int16_t n = 1; n <= TabelaTerminais::kMaxTerminais; ++n) {
        std::optional<std::string>& retido = retidos_[static_cast<std::size_t>(n)];
        if (!retido || ritmo_.saldo(n) < 1) continue;
        const std::string resto = *std::exchange(retido, std::nullopt);
        const bool adiado = std::exchange(adiados_[static_cast<std::size_t>(n)], false);
        // A connection gone meanwhile takes its unread input with it.
        if (!sockets_.conectado(n)) continue;
        const std::uint8_t anterior = tabela_.terminalAtual;
        const std::string tecla = tabela_.tecla;
        alimenta(n, resto);
        if (retido) {
            adiados_[static_cast<std::size_t>(n)] = adiado;
        } else if (adiado) {
            // Then what waited in the socket; the socket set notifies the
            // rest of it in turns, as for any long block.
            alimenta(n, sockets_.leDados(n));
        }
        tabela_.terminalAtual = anterior;
        tabela_.tecla = tecla;
    }
}

void ServidorConexoes::Server_Error(std::int16_t i, std::int32_t numero,
                                    std::string_view descricao) {
    if (i == 0) {
        erroNaEscuta(numero, descricao);
        return;
    }
    registraErroTerminal(i, sockets_.remoteHostIP(i), numero, descricao);
    sockets_.close(i);
}

void ServidorConexoes::erroNaEscuta(std::int32_t numero, std::string_view descricao) {
    if (sockets_.escutando(0)) {
        // An accept failed but the port is still open: the terminals already
        // connected go on, and the tick retries. A lasting cause (no file
        // descriptors left, for one) fails every retry: it is logged once.
        if (!aceiteFalhando_) registraErro(0, numero, mensagens::aceiteFalhou(descricao));
        aceiteFalhando_ = true;
        return;
    }
    // The listener itself is gone: the caption must not claim it listens.
    registraErro(0, numero, mensagens::escutaPerdida(descricao));
    para();
}

void ServidorConexoes::Timer1_Timer() {
    ++agora_;
    // The minute of the bounds on refusal and error entries, and their sum.
    recusas_.tique();
    errosTerminais_.tique();
    cota_.tique();
    // The pace of items: slots held back go on.
    ritmo_.tique();
    retomaRetidos();
    arquivos_.tique();
    // The listener takes up again the requests that a failed accept left waiting.
    if (aceiteFalhando_) sockets_.retomaAceite(0);
    // A terminal held back after wrong operator codes whose Enter came during
    // the wait gets that Enter now, as if it had just arrived: the operator
    // prompt comes back at once.
    for (const int n : guarda_.tique()) {
        const std::uint8_t anterior = tabela_.terminalAtual;
        const std::string tecla = tabela_.tecla;
        alimenta(static_cast<std::int16_t>(n), "\r");
        tabela_.terminalAtual = anterior;
        tabela_.tecla = tecla;
    }
}
