// The watched fakes: every call the core makes of them checked before the
// recording fake takes it.

#include "fakes_vigiados.h"

#include <optional>

#include "common/mensagens.h"
#include "invariantes.h"
#include "modelo_tentativas.h"
#include "resumo.h"

namespace eventos {

// Accepts `de` to kMaxTerminais, both included. Callers pass 0 where the listening socket is a
// legal target and 1 where only a terminal connection is; `oque` names the call in the message.
void SocketsVigiados::indice(int n, int de, const char* oque) {
    if (n < de || n > TabelaTerminais::kMaxTerminais) {
        viola(std::string(oque) + " on index " + std::to_string(n));
    }
}

// Index 0 may take any port, but a terminal socket may only be given 0.
void SocketsVigiados::defineLocalPort(int n, std::int32_t porta) {
    indice(n, 0, "defineLocalPort");
    if (n > 0 && porta != 0) viola("a terminal socket given a fixed port");
    FakeSockets::defineLocalPort(n, porta);
}

ResultadoSocket SocketsVigiados::listen(int n) {
    if (n != 0) viola("listen on index " + std::to_string(n));
    // Counted before the fake answers, so a listen that fails counts too.
    ++escutas;
    return FakeSockets::listen(n);
}

// The request must be pending, and the socket created and not connected. These rules are checked
// before the configured result is looked at, so the core has to keep them even when the accept is
// set to fail.
ResultadoSocket SocketsVigiados::accept(int n, std::int64_t pedido) {
    indice(n, 1, "accept");
    if (!pedidos.count(pedido)) viola("accept of a request that is not pending");
    const auto s = sockets.find(n);
    if (s == sockets.end() || !s->second.existe) viola("accept on a socket never created");
    if (s->second.conectado) viola("accept on a socket whose connection is still open");
    // A configured failure never reaches the recording fake: the attempt is noted in `chamadas`,
    // and this function leaves the socket and the pending request as they were.
    if (!resultadoAccept.ok) {
        chamadas.push_back("Accept " + std::to_string(n) + " (fails)");
        return resultadoAccept;
    }
    return FakeSockets::accept(n, pedido);
}

void SocketsVigiados::recusa(std::int64_t pedido) {
    if (!pedidos.count(pedido)) viola("refusal of a request that is not pending");
    FakeSockets::recusa(pedido);
}

std::string SocketsVigiados::remoteHostIP(int n) {
    indice(n, 0, "remoteHostIP");
    return FakeSockets::remoteHostIP(n);
}

void SocketsVigiados::close(int n) {
    indice(n, 0, "close");
    FakeSockets::close(n);
}

void SocketsVigiados::cria(int n) {
    indice(n, 1, "cria");
    FakeSockets::cria(n);
}

void SocketsVigiados::destroi(int n) {
    indice(n, 1, "destroi");
    FakeSockets::destroi(n);
}

std::string SocketsVigiados::leDados(int n) {
    indice(n, 1, "leDados");
    return FakeSockets::leDados(n);
}

// Checks the send, then reports it to the summary and to the model of wrong codes, and only then
// lets the fake record it. A terminal's index is the same in the socket set and in the table.
void SocketsVigiados::envia(int n, std::string_view texto) {
    indice(n, 1, "envia");
    if (!conectado(n)) {
        viola("a send to connection " + std::to_string(n) +
              ", which is not open: " + visivel(texto));
    }
    if (texto.empty()) viola("an empty send");
    // The core has to make a terminal current before it writes to it; output for one connection
    // while another is current counts as a broken invariant.
    if (n != tabela->terminalAtual) viola("a send to another terminal than the current one");
    const std::size_t liga = texto.find(kLiga);
    const std::size_t desliga = texto.find(kDesliga);
    // Either marker alone makes the text a frame. The prefix is 5 bytes and one more byte
    // completes the selector, so the opening marker must be found at 6. The minimum length keeps
    // the two markers from overlapping and is tested before the `substr` that needs it. The
    // closing marker is compared at the very end, so an earlier one inside the body does no harm.
    if (liga != std::string_view::npos || desliga != std::string_view::npos) {
        // A frame goes whole, in one send: selector, MC 5, body, MC 4. The
        // body is a data file's bytes unchanged, so it may hold anything,
        // MC 4 too.
        if (liga != 6 || !comeca(texto, "\x1b[?24") || texto.size() < 6 + 2 * kLiga.size() ||
            texto.substr(texto.size() - kDesliga.size()) != kDesliga) {
            viola("a send that is not a whole frame: " + visivel(texto));
        }
    }
    contaEnvio(n, numeroEstado(tabela->terminais[static_cast<std::size_t>(n)].estado), texto);
    if (const char* oque = tentativas->enviado(n, sockets[n].remoto, texto)) conta(oque);
    FakeSockets::envia(n, texto);
}

std::vector<int> SocketsVigiados::abertos() {
    std::vector<int> v;
    for (const auto& [n, s] : sockets) {
        // Index 0 is the socket that listens, not a terminal.
        if (n > 0 && s.conectado) v.push_back(n);
    }
    return v;
}

// The opening text decides the kind of entry. An error entry is passed on without its kErro
// prefix, so the functions below work on what follows it.
void JanelaVigiada::anexaLog(std::string_view texto) {
    if (comeca(texto, "VENDA FINALIZADA\r\n")) {
        confereRegistro(texto);
    } else if (comeca(texto, kErro)) {
        confereErro(texto.substr(kErro.size()));
    } else {
        viola("a log append that is no whole entry: " + visivel(texto));
    }
    FakeJanela::anexaLog(texto);
}

// Rebuilds the record from the current terminal's fields and compares the whole text, so the core
// must log a sale while that terminal is current and still holds the item.
void JanelaVigiada::confereRegistro(std::string_view texto) const {
    const Terminal& t = tabela->atual();
    const std::string esperado = "VENDA FINALIZADA\r\nPRODUTO:" + t.descricao +
                                 "\r\nVALOR :" + t.valor + "\r\nQTD:" + t.quantidade + "\r\n" +
                                 std::string(kTracos);
    if (texto != esperado) viola("a sale record not of the current item: " + visivel(texto));
    if (t.descricao.size() > 20 || t.valor.size() > 8) viola("a record field too long");
    // The comparison above cannot catch this: a line break in a field would appear in the expected
    // text as well.
    for (const std::string* campo : {&t.descricao, &t.valor, &t.quantidade}) {
        if (campo->find_first_of("\r\n") != std::string::npos) {
            viola("a line break inside a record field: " + visivel(texto));
        }
    }
    if (!ehQuantidadeDigitada(t.quantidade) && !ehPeso(t.quantidade, separadorMilhar)) {
        viola("a quantity neither typed nor weighed: " + visivel(t.quantidade));
    }
    conta(std::string("record logged, printing ") + (chkImprimir ? "on" : "off"));
}

// Sorts the entry by what follows the prefix: a refusal, a connection or a file.
void JanelaVigiada::confereErro(std::string_view resto) const {
    if (comeca(resto, kRecusada)) return;  // checked with its event
    if (comeca(resto, kConexao)) {
        std::string_view r = resto.substr(kConexao.size());
        std::size_t i = 0;
        while (i < r.size() && r[i] >= '0' && r[i] <= '9') ++i;
        // One or two digits, at most 32: "7" passes, "33" and "100" do not. The digit count is
        // tested first, so `stoi` never sees an empty or overlong number.
        if (i == 0 || i > 2 || std::stoi(std::string(r.substr(0, i))) > 32 ||
            !comeca(r.substr(i), "\r\nCodigo: ")) {
            viola("an error entry of no connection: " + visivel(resto));
        }
        // Only code -2 has its full text checked here; other codes need just the connection number
        // and the code line.
        if (comeca(r.substr(i), "\r\nCodigo: -2\r\n")) confereTentativas(resto);
        return;
    }
    if (comeca(resto, kArquivo)) {
        const std::string_view r = resto.substr(kArquivo.size());
        for (const char* nome : {"usuario.txt", "produto.txt"}) {
            if (comeca(r, (diretorio / nome).string() + "\r\nDescri\xE7\xE3o: ")) {
                conta(std::string("file error entry: ") + nome);
                // Comparing through a string_view compares the characters, not the pointers. The
                // model is told that the operator file could not be read.
                if (nome == std::string_view("usuario.txt")) tentativas->operadoresIlegiveis();
                return;
            }
        }
    }
    viola("an error entry of an unknown kind: " + visivel(resto));
}

void JanelaVigiada::confereTentativas(std::string_view resto) const {
    const std::size_t inicio = resto.find(kDescricaoErro);
    if (inicio == std::string_view::npos) {
        viola("an entry with no description: " + visivel(resto));
    }
    const std::string_view descricao = resto.substr(inicio + kDescricaoErro.size());
    // Login entries share code -2 and are told apart by their description. They leave before
    // `tomaDevida`, which is asked only about entries of wrong codes.
    if (comeca(descricao, mensagens::kAcertoEndereco)) {
        confereLogin(resto);
        return;
    }
    const std::optional<ModeloTentativas::Devida> d = tentativas->tomaDevida();
    if (!d) viola("an entry of wrong codes that no wrong code called for: " + visivel(resto));
    // The expected text comes from the model's own count, address and wait. The literals are split
    // after \xF3 because the "d" that follows is a hex digit and would be read as part of the
    // escape.
    const std::string esperado = entradaErro(
        d->slot, -2,
        d->conjunto
            ? std::to_string(d->erros) +
                  " c\xF3"
                  "digos de operador errados vieram de terminais que n\xE3o entraram desde "
                  "Inicia (o \xFAltimo do endere\xE7o " +
                  d->endereco + "): esses terminais agora esperam " +
                  mensagens::duracao(d->espera) +
                  " entre um c\xF3"
                  "digo e outro, os que j\xE1 entraram n\xE3o esperam (algu\xE9m pode estar "
                  "tentando adivinhar um c\xF3"
                  "digo)"
            : mensagens::tentativasOperador(d->erros, d->endereco, d->espera));
    // `entradaErro` gives the entry with its prefix, so kErro is put back before comparing.
    if (std::string(kErro) + std::string(resto) != esperado) {
        viola("an entry of wrong codes not as due: " + visivel(resto) + " instead of " +
              visivel(esperado));
    }
    conta(d->conjunto ? "wrong codes logged: the pool of all addresses is empty"
          : d->comeca ? "wrong codes logged: the wait starts"
                      : "wrong codes logged: a minute on");
}

void JanelaVigiada::confereLogin(std::string_view resto) const {
    const int n = tabela->terminalAtual;
    const Terminal& t = tabela->atual();
    // The entry has to be logged after `operador` is filled in but before the dialogue leaves the
    // operator code state.
    if (t.estado != EstadoDialogo::CodigoOperador || t.operador.empty()) {
        viola("a login entry while no right code is being checked: " + visivel(resto));
    }
    // The model is asked with the address of the current terminal's socket, so the entry must be
    // written while that terminal is still current.
    const std::optional<ModeloTentativas::Devida> d =
        tentativas->acerto(n, sockets->sockets[n].remoto);
    if (!d) viola("a login entry that no wait called for: " + visivel(resto));
    const std::string esperado =
        entradaErro(n, -2, mensagens::acertoAposTentativas(d->erros, d->endereco));
    if (std::string(kErro) + std::string(resto) != esperado) {
        viola("a login entry not as due: " + visivel(resto) + " instead of " + visivel(esperado));
    }
    conta("login after a wait logged");
}

}  // namespace eventos
