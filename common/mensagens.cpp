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

std::string motivoArquivo(int erro) {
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
        default:
            return junta(kArquivoOutroErroInicio, std::to_string(erro), kArquivoOutroErroFim);
    }
}

}  // namespace mensagens
