/*
 * Composes log descriptions by setting numbers, addresses and reasons between the fixed
 * Windows-1252 pieces of the header. A three-part concatenation is the base, and longer texts
 * append their remaining pieces to it in reading order. Durations are worded on their own and then
 * inserted into the operator-code text, while system error numbers select a ready sentence. No
 * state is kept, and inserted text is copied byte for byte, so a caller must pass it already in
 * Windows-1252.
 */
#include "common/mensagens.h"

#include <cerrno>

namespace mensagens {

namespace {

std::string junta(std::string_view inicio, std::string_view meio, std::string_view fim) {
    std::string r;
    r.reserve(inicio.size() + meio.size() + fim.size());
    r.append(inicio).append(meio).append(fim);
    return r;
}

}  // namespace

std::string portaForaDaFaixa(std::int32_t porta) {
    return junta(kPortaForaDaFaixaInicio, std::to_string(porta), kPortaForaDaFaixaFim);
}

std::string portaSemPermissao(std::int32_t porta) {
    return junta(kPortaSemPermissaoInicio, std::to_string(porta), kPortaSemPermissaoFim);
}

std::string portaEmUso(std::int32_t porta) {
    return junta(kPortaEmUsoInicio, std::to_string(porta), kPortaEmUsoFim);
}

std::string portaFalhou(std::int32_t porta, std::string_view motivo) {
    // append returns a reference to the temporary string; the return by value copies it before
    // that temporary is destroyed.
    return junta(kPortaFalhouInicio, std::to_string(porta), kPortaFalhouMeio).append(motivo);
}

std::string aceiteFalhou(std::string_view motivo) {
    return junta(kAceiteFalhouInicio, motivo, kAceiteFalhouFim);
}

std::string escutaPerdida(std::string_view motivo) {
    return junta(kEscutaPerdidaInicio, motivo, kEscutaPerdidaFim);
}

std::string pedidoSumiu(std::int64_t pedido) {
    return junta(kPedidoSumiuInicio, std::to_string(pedido), kPedidoSumiuFim);
}

std::string naoETerminal(int n) {
    return junta(kNaoETerminalInicio, std::to_string(n), kNaoETerminalFim);
}

// Integer division gives the minutes and the remainder the seconds: 320 is 5 and 20, so "5 minutos
// e 20 segundos". 60 leaves no remainder and gives "1 minuto" alone; 0 takes the plural, "0
// segundos".
std::string duracao(std::int32_t segundos) {
    auto parte = [](std::int32_t n, std::string_view um, std::string_view varios) {
        return std::to_string(n).append(n == 1 ? um : varios);
    };
    const std::int32_t minutos = segundos / 60;
    const std::int32_t resto = segundos % 60;
    if (minutos == 0) return parte(segundos, kSegundo, kSegundos);
    std::string r = parte(minutos, kMinuto, kMinutos);
    if (resto != 0) r.append(kDuracaoE).append(parte(resto, kSegundo, kSegundos));
    return r;
}

std::string tentativasOperador(std::uint32_t seguidos, std::string_view endereco,
                               std::int32_t segundos) {
    return junta(std::to_string(seguidos), kTentativasEndereco, endereco)
        .append(kTentativasEspera)
        .append(duracao(segundos))
        .append(kTentativasFim);
}

std::string acertoAposTentativas(std::uint32_t erros, std::string_view endereco) {
    return junta(kAcertoEndereco, endereco, kAcertoDepois)
        .append(std::to_string(erros))
        .append(kAcertoFim);
}

std::string arquivoNaoEncontrado(std::string_view pasta) {
    std::string s(kArquivoNaoEncontradoNaPasta);
    s += pasta;
    return s;
}

std::string motivoArquivo(int erro) {
    // EACCES and EPERM share a text, as do EMFILE and ENFILE (the process and system limits on
    // open files). An unlisted number, 0 included, reaches the default and is shown in decimal.
    switch (erro) {
        case ENOENT:
            return std::string(kArquivoNaoEncontrado);
        case ENOTDIR:
            return std::string(kArquivoCaminhoSemPasta);
        case EACCES:
        case EPERM:
            return std::string(kArquivoSemPermissao);
        case EISDIR:
            return std::string(kArquivoEPasta);
        case EMFILE:
        case ENFILE:
            return std::string(kArquivoAbertosDemais);
        case ENOMEM:
            return std::string(kArquivoSemMemoria);
        case EIO:
            return std::string(kArquivoErroDisco);
        case ENAMETOOLONG:
            return std::string(kArquivoCaminhoLongo);
        case ELOOP:
            return std::string(kArquivoAtalhosEmCirculo);
        case ENODEV:
        case ENXIO:
            return std::string(kArquivoNaoComum);
        default:
            return junta(kArquivoOutroErroInicio, std::to_string(erro), kArquivoOutroErroFim);
    }
}

}  // namespace mensagens
