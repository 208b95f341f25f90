/*
 * Moves bytes between the socket, the screen and the simulated devices. le() reads one block, lets
 * the extractor split it and queues each scale answer with its due time; despacha() later passes
 * the due ones to envia(). Everything sent goes through saida_, so bytes keep their order when the
 * socket takes only part of them.
 */
#include "tools/lib/conexao.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/lib/tcp.h"

namespace ferramentas {

Conexao::~Conexao() { close(fd_); }

Conexao::Leitura Conexao::le(Instante agora, std::string& tela, std::vector<Entrega>& entregas,
                             std::string* bruto) {
    char buf[kBloco];
    ssize_t n;
    do {
        n = recv(fd_, buf, sizeof buf, 0);
    } while (n < 0 && errno == EINTR);
    if (n == 0) return Leitura::Fechada;
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return Leitura::Nada;
        erro_ = std::strerror(errno);
        return Leitura::Erro;
    }
    const std::string_view bloco(buf, static_cast<std::size_t>(n));
    if (bruto) bruto->assign(bloco);
    Separado s = extrator_.alimenta(bloco);
    tela += s.tela;
    for (const Quadro& q : s.quadros) {
        Entrega e = perifericos_.entrega(q);
        // The delay is the same for every answer, so the queue stays in due order as long as
        // `agora` does not go back.
        if (e.resposta) respostas_.emplace_back(agora + atraso_, *e.resposta);
        entregas.push_back(std::move(e));
    }
    return Leitura::Dados;
}

bool Conexao::envia(std::string_view bytes) {
    saida_ += bytes;
    return escreve();
}

bool Conexao::escreve() {
    const ssize_t w = escreveOQueCabe(fd_, saida_);
    if (w < 0) {
        erro_ = std::strerror(errno);
        return false;
    }
    // Only the w bytes taken leave; the rest stays in front for the next call.
    saida_.erase(0, static_cast<std::size_t>(w));
    return true;
}

bool Conexao::despacha(Instante agora) {
    while (!respostas_.empty() && respostas_.front().first <= agora) {
        if (!envia(respostas_.front().second)) return false;
        respostas_.pop_front();
    }
    return true;
}

std::optional<Instante> Conexao::proximaResposta() const {
    if (respostas_.empty()) return std::nullopt;
    return respostas_.front().first;
}

}  // namespace ferramentas
