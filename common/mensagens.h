#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The descriptions the host writes into the log in its own words, in plain
/// Portuguese for the person at the counter's PC, as Windows-1252 bytes. The
/// fixed parts of an entry ("ERRO", "Conexão: ", ...) stay with the code that
/// writes the entry; only the description after them comes from here. Texts
/// with a number or a reason in them are composed by the functions below from
/// the pieces named here.
namespace mensagens {

// --- Start: the port typed in `VPorta` -------------------------------------

/// The port text gives 0 (empty, letters, "0", "0.4"): no port a terminal
/// could ever find.
inline constexpr std::string_view kPortaZero =
    "O campo Porta n\xE3o tem uma porta v\xE1lida: digite um n\xFAmero de 1 a 65535 "
    "(o de costume \xE9 1001) e aperte Inicia de novo";

/// "A porta N não existe: ..." for a port beyond the TCP ports.
inline constexpr std::string_view kPortaForaDaFaixaInicio = "A porta ";
inline constexpr std::string_view kPortaForaDaFaixaFim =
    " n\xE3o existe: digite no campo Porta um n\xFAmero de 1 a 65535 e aperte Inicia de novo";

/// "Sem permissão para usar a porta N: ..." for a port below 1024.
inline constexpr std::string_view kPortaSemPermissaoInicio = "Sem permiss\xE3o para usar a porta ";
inline constexpr std::string_view kPortaSemPermissaoFim =
    ": portas abaixo de 1024 precisam de uma autoriza\xE7\xE3o para o programa (veja o README: "
    "setcap 'cap_net_bind_service=+ep') ou use uma porta de 1024 para cima";

/// "A porta N já está sendo usada por outro programa ..." for a taken port.
inline constexpr std::string_view kPortaEmUsoInicio = "A porta ";
inline constexpr std::string_view kPortaEmUsoFim =
    " j\xE1 est\xE1 sendo usada por outro programa (talvez outra c\xF3pia deste programa j\xE1 "
    "esteja aberta): feche o outro programa ou escolha outra porta";

/// "Não foi possível abrir a porta N para os terminais: reason", any other
/// failure of the listen.
inline constexpr std::string_view kPortaFalhouInicio = "N\xE3o foi poss\xEDvel abrir a porta ";
inline constexpr std::string_view kPortaFalhouMeio = " para os terminais: ";

/// Asked to listen on a terminal socket.
inline constexpr std::string_view kSoConexao0Escuta = "S\xF3 a conex\xE3o 0 espera terminais";

// --- Terminals arriving -----------------------------------------------------

/// A terminal from a new address while all 32 slots are taken.
inline constexpr std::string_view kLotado =
    "Os 32 lugares de terminal est\xE3o em uso: este terminal n\xE3o foi aceito";

/// "Um terminal não pôde ser aceito: reason. O programa continua ..." for an
/// accept that failed while the port stays open.
inline constexpr std::string_view kAceiteFalhouInicio =
    "Um terminal n\xE3o p\xF4"
    "de ser aceito: ";
inline constexpr std::string_view kAceiteFalhouFim =
    ". O programa continua esperando terminais e tenta de novo a cada segundo";

/// Reason of a failed accept when the system ran out of resources (most often
/// its limit of open files).
inline constexpr std::string_view kSemRecursos =
    "o sistema est\xE1 sem recursos (arquivos abertos demais)";

/// "A porta parou de receber terminais: reason. Aperte Inicia ..." when the
/// listener itself is lost.
inline constexpr std::string_view kEscutaPerdidaInicio = "A porta parou de receber terminais: ";
inline constexpr std::string_view kEscutaPerdidaFim = ". Aperte Inicia para abri-la de novo";

/// "O pedido de conexão N já não está esperando": an accept of a request
/// that is gone.
inline constexpr std::string_view kPedidoSumiuInicio = "O pedido de conex\xE3o ";
inline constexpr std::string_view kPedidoSumiuFim = " j\xE1 n\xE3o est\xE1 esperando";

/// "A conexão N não é de um terminal": an accept on an index outside 1 to 32.
inline constexpr std::string_view kNaoETerminalInicio = "A conex\xE3o ";
inline constexpr std::string_view kNaoETerminalFim = " n\xE3o \xE9 de um terminal";

// --- Connections ------------------------------------------------------------

/// A terminal's connection reset (switched off, cable pulled, network down).
inline constexpr std::string_view kConexaoCaiu =
    "A conex\xE3o com o terminal caiu (terminal desligado ou falha na rede)";

/// A terminal's connection ended because the terminal stopped answering (the
/// keep-alive probes went unanswered, or what was sent was never taken).
inline constexpr std::string_view kTerminalSemResposta =
    "O terminal parou de responder (terminal desligado ou falha na rede)";

// --- Operator codes guessed ------------------------------------------------

/// "N códigos de operador errados seguidos vieram do endereço A: o terminal
/// agora espera D entre uma tentativa e outra (alguém pode estar tentando
/// adivinhar um código)", when the wrong operator codes of an address start
/// to hold it back, and while they go on. D is a duration, below.
inline constexpr std::string_view kTentativasEndereco =
    " c\xF3"
    "digos de operador errados seguidos vieram do endere\xE7o ";
inline constexpr std::string_view kTentativasEspera = ": o terminal agora espera ";
inline constexpr std::string_view kTentativasFim =
    " entre uma tentativa e outra (algu\xE9m pode estar tentando adivinhar um c\xF3"
    "digo)";

/// "O endereço A acertou um código de operador depois de N códigos errados:
/// o terminal entrou, mas o código pode ter sido adivinhado (se ninguém
/// naquele terminal errou tantas vezes, troque os códigos de operador)", when
/// an address that was held back logs in. N counts the wrong codes since the
/// address last had none held against it.
inline constexpr std::string_view kAcertoEndereco = "O endere\xE7o ";
inline constexpr std::string_view kAcertoDepois =
    " acertou um c\xF3"
    "digo de operador depois de ";
inline constexpr std::string_view kAcertoFim =
    " c\xF3"
    "digos errados: o terminal entrou, mas o c\xF3"
    "digo pode ter sido adivinhado (se ningu\xE9m naquele terminal errou tantas vezes, "
    "troque os c\xF3"
    "digos de operador)";

/// A duration: "1 segundo", "40 segundos", "1 minuto", "5 minutos e 20 segundos".
inline constexpr std::string_view kSegundo = " segundo";
inline constexpr std::string_view kSegundos = " segundos";
inline constexpr std::string_view kMinuto = " minuto";
inline constexpr std::string_view kMinutos = " minutos";
inline constexpr std::string_view kDuracaoE = " e ";

// --- Data files: the reason a file cannot be read ---------------------------

inline constexpr std::string_view kArquivoNaoEncontradoNaPasta =
    "o arquivo n\xE3o foi encontrado: ele deve ficar na pasta ";
inline constexpr std::string_view kArquivoNaoEncontrado =
    "o arquivo n\xE3o foi encontrado: ele deve ficar na pasta do programa";
inline constexpr std::string_view kArquivoCaminhoSemPasta =
    "uma parte do caminho do arquivo n\xE3o \xE9 uma pasta";
inline constexpr std::string_view kArquivoSemPermissao =
    "sem permiss\xE3o para ler o arquivo: libere a leitura dele para o usu\xE1rio que usa o "
    "programa";
inline constexpr std::string_view kArquivoEPasta = "\xE9 uma pasta, n\xE3o um arquivo";
inline constexpr std::string_view kArquivoAbertosDemais = "arquivos abertos demais no sistema";
inline constexpr std::string_view kArquivoSemMemoria = "mem\xF3ria insuficiente";
inline constexpr std::string_view kArquivoErroDisco = "erro de leitura no disco";
inline constexpr std::string_view kArquivoCaminhoLongo = "o caminho do arquivo \xE9 longo demais";
inline constexpr std::string_view kArquivoAtalhosEmCirculo =
    "o caminho do arquivo passa por atalhos que d\xE3o voltas";
/// A device, a named pipe (FIFO) or a socket by the file's name: the host reads
/// plain files only (ENODEV, and ENXIO, which opening a socket gives).
inline constexpr std::string_view kArquivoNaoComum =
    "n\xE3o \xE9 um arquivo comum (\xE9 um dispositivo, um canal ou um soquete): no lugar "
    "dele deve ficar um arquivo de texto";
/// "o arquivo não pôde ser lido (erro N do sistema)" for any other errno.
inline constexpr std::string_view kArquivoOutroErroInicio =
    "o arquivo n\xE3o p\xF4"
    "de ser lido (erro ";
inline constexpr std::string_view kArquivoOutroErroFim = " do sistema)";

/// Description of a port beyond 1 to 65535.
std::string portaForaDaFaixa(std::int32_t porta);
/// Description of a port below 1024 that the program may not use.
std::string portaSemPermissao(std::int32_t porta);
/// Description of a port another program holds.
std::string portaEmUso(std::int32_t porta);
/// Description of any other failed listen, with the system's reason.
std::string portaFalhou(std::int32_t porta, std::string_view motivo);
/// Description of an accept that failed while the port stays open.
std::string aceiteFalhou(std::string_view motivo);
/// Description of a lost listener.
std::string escutaPerdida(std::string_view motivo);
/// Description of an accept of a request that is no longer pending.
std::string pedidoSumiu(std::int64_t pedido);
/// Description of an accept on an index that is not a terminal socket.
std::string naoETerminal(int n);
/// A duration of `segundos` seconds, in minutes and seconds.
std::string duracao(std::int32_t segundos);
/// Description of an address held back after `seguidos` wrong operator codes
/// in a row, which now waits `segundos` seconds between two codes.
std::string tentativasOperador(std::uint32_t seguidos, std::string_view endereco,
                               std::int32_t segundos);
/// Description of a right operator code from an address that was held back
/// after `erros` wrong ones.
std::string acertoAposTentativas(std::uint32_t erros, std::string_view endereco);
/// Why a data file cannot be opened or read, from the system's error number;
/// a number without a text of its own is given as it is.
std::string motivoArquivo(int erro);
/// "o arquivo não foi encontrado: ele deve ficar na pasta FOLDER", `pasta`
/// being the folder of the file the shop edits, in Windows-1252.
std::string arquivoNaoEncontrado(std::string_view pasta);

}  // namespace mensagens
