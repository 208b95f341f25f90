// The descriptions the host writes in its own words: the exact Windows-1252
// bytes a person reads in the log.

#include "common/mensagens.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

// Each row pairs a text taken from mensagens with the bytes it must equal, typed out by hand.
// Accented letters are hex escapes, so the expected bytes do not depend on how this source file is
// saved. A hex escape takes in every hex digit after it, so a literal must be cut where the next
// letter is one of a to f: "p\xF4" and "de" stand apart because "\xF4de" would be read as one
// oversized number.
TEST(Mensagens, DescricoesDaPortaEDasConexoes) {
    const struct {
        const char* nome;
        // Holds both the fixed texts, converted to std::string in the row, and the ones built from
        // arguments, so a single loop can compare them all.
        std::string texto;
        std::string bytes;
    } casos[] = {
        {"port 0", std::string(mensagens::kPortaZero),
         "O campo Porta n\xE3o tem uma porta v\xE1lida: digite um n\xFAmero de 1 a 65535 (o de "
         "costume \xE9 1001) e aperte Inicia de novo"},
        {"beyond the ports", mensagens::portaForaDaFaixa(70000),
         "A porta 70000 n\xE3o existe: digite no campo Porta um n\xFAmero de 1 a 65535 e aperte "
         "Inicia de novo"},
        {"negative", mensagens::portaForaDaFaixa(-1),
         "A porta -1 n\xE3o existe: digite no campo Porta um n\xFAmero de 1 a 65535 e aperte "
         "Inicia de novo"},
        {"no permission", mensagens::portaSemPermissao(1001),
         "Sem permiss\xE3o para usar a porta 1001: portas abaixo de 1024 precisam de uma "
         "autoriza\xE7\xE3o para o programa (veja o README: setcap 'cap_net_bind_service=+ep') ou "
         "use uma porta de 1024 para cima"},
        {"in use", mensagens::portaEmUso(1001),
         "A porta 1001 j\xE1 est\xE1 sendo usada por outro programa (talvez outra c\xF3pia deste "
         "programa j\xE1 esteja aberta): feche o outro programa ou escolha outra porta"},
        {"other listen failure", mensagens::portaFalhou(1001, "Erro desconhecido"),
         "N\xE3o foi poss\xEDvel abrir a porta 1001 para os terminais: Erro desconhecido"},
        {"listen on a terminal socket", std::string(mensagens::kSoConexao0Escuta),
         "S\xF3 a conex\xE3o 0 espera terminais"},
        {"host full", std::string(mensagens::kLotado),
         "Os 32 lugares de terminal est\xE3o em uso: este terminal n\xE3o foi aceito"},
        {"accept failed", mensagens::aceiteFalhou(mensagens::kSemRecursos),
         "Um terminal n\xE3o p\xF4"
         "de ser aceito: o sistema est\xE1 sem recursos (arquivos abertos demais). O programa "
         "continua esperando terminais e tenta de novo a cada segundo"},
        {"listener lost", mensagens::escutaPerdida("motivo"),
         "A porta parou de receber terminais: motivo. Aperte Inicia para abri-la de novo"},
        {"request gone", mensagens::pedidoSumiu(12),
         "O pedido de conex\xE3o 12 j\xE1 n\xE3o est\xE1 esperando"},
        {"not a terminal socket", mensagens::naoETerminal(33),
         "A conex\xE3o 33 n\xE3o \xE9 de um terminal"},
        {"connection reset", std::string(mensagens::kConexaoCaiu),
         "A conex\xE3o com o terminal caiu (terminal desligado ou falha na rede)"},
        {"terminal silent", std::string(mensagens::kTerminalSemResposta),
         "O terminal parou de responder (terminal desligado ou falha na rede)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Compares length and bytes with no conversion of encoding, so an accent written as UTF-8
        // would fail here. EXPECT lets the remaining rows run after a mismatch.
        EXPECT_EQ(c.texto, c.bytes);
    }
}

// The arguments go in as count, address, seconds. The wait must read "5 segundos", the same
// wording duracao(5) gives in the table below.
TEST(Mensagens, CodigosDeOperadorErradosComADuracaoDaEspera) {
    EXPECT_EQ(mensagens::tentativasOperador(6, "192.168.0.23", 5),
              "6 c\xF3"
              "digos de operador errados seguidos vieram do endere\xE7o 192.168.0.23: o terminal "
              "agora espera 5 segundos entre uma tentativa e outra (algu\xE9m pode estar tentando "
              "adivinhar um c\xF3"
              "digo)");
    // The rows sit on the edges of the wording: only 1 takes the singular, so 0 is "0 segundos";
    // from 60 on the minutes are split off, and a remainder of zero is left out. 320 is 5 * 60 +
    // 20, hence "5 minutos e 20 segundos", while 3600 stays "60 minutos" because there is no unit
    // above the minute.
    const struct {
        std::int32_t segundos;
        std::string texto;
    } casos[] = {
        {0, "0 segundos"},
        {1, "1 segundo"},
        {5, "5 segundos"},
        {59, "59 segundos"},
        {60, "1 minuto"},
        {61, "1 minuto e 1 segundo"},
        {80, "1 minuto e 20 segundos"},
        {120, "2 minutos"},
        {320, "5 minutos e 20 segundos"},
        {3600, "60 minutos"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(mensagens::duracao(c.segundos), c.texto) << c.segundos;
    }
}

TEST(Mensagens, CodigoCertoDepoisDeRetido) {
    EXPECT_EQ(mensagens::acertoAposTentativas(14, "192.168.0.23"),
              "O endere\xE7o 192.168.0.23 acertou um c\xF3"
              "digo de operador depois de 14 c\xF3"
              "digos errados: o terminal entrou, mas o c\xF3"
              "digo pode ter sido adivinhado (se ningu\xE9m naquele terminal errou tantas "
              "vezes, troque os c\xF3"
              "digos de operador)");
    // The count as it is, the largest one included; an IPv6 address too.
    const std::string inicio =
        "O endere\xE7o ::1 acertou um c\xF3"
        "digo de operador depois de 4294967295 c\xF3"
        "digos errados: o terminal entrou";
    // Only the beginning is compared, as the call above already checks the full wording.
    // 4294967295 is the largest 32-bit unsigned value; passed through a signed 32-bit number it
    // would come out as -1.
    EXPECT_EQ(mensagens::acertoAposTentativas(4294967295u, "::1").substr(0, inicio.size()), inicio);
}

TEST(Mensagens, MotivoDoArquivoPorNumeroDoSistema) {
    // Expected for both EACCES and EPERM, which must read the same to the person at the log.
    const std::string permissao =
        "sem permiss\xE3o para ler o arquivo: libere a leitura dele para o usu\xE1rio que usa o "
        "programa";
    const std::string naoComum =
        "n\xE3o \xE9 um arquivo comum (\xE9 um dispositivo, um canal ou um soquete): no lugar dele "
        "deve ficar um arquivo de texto";
    // Rows with errno names expect a reason in words. The last three check the fallback, which
    // puts the number itself in the text, zero and negative ones included. The ETIMEDOUT row
    // builds its number with std::to_string because errno values differ between systems.
    const struct {
        int erro;
        std::string bytes;
    } casos[] = {
        {ENOENT, "o arquivo n\xE3o foi encontrado: ele deve ficar na pasta do programa"},
        {ENOTDIR, "uma parte do caminho do arquivo n\xE3o \xE9 uma pasta"},
        {EACCES, permissao},
        {EPERM, permissao},
        {EISDIR, "\xE9 uma pasta, n\xE3o um arquivo"},
        {EMFILE, "arquivos abertos demais no sistema"},
        {ENFILE, "arquivos abertos demais no sistema"},
        {ENOMEM, "mem\xF3ria insuficiente"},
        {EIO, "erro de leitura no disco"},
        {ENAMETOOLONG, "o caminho do arquivo \xE9 longo demais"},
        {ELOOP, "o caminho do arquivo passa por atalhos que d\xE3o voltas"},
        {ENODEV, naoComum},
        {ENXIO, naoComum},
        // Numbers without a text of their own, none read from the system.
        {0,
         "o arquivo n\xE3o p\xF4"
         "de ser lido (erro 0 do sistema)"},
        {ETIMEDOUT,
         "o arquivo n\xE3o p\xF4"
         "de ser lido (erro " +
             std::to_string(ETIMEDOUT) + " do sistema)"},
        {-7,
         "o arquivo n\xE3o p\xF4"
         "de ser lido (erro -7 do sistema)"},
    };
    for (const auto& c : casos) {
        // Several rows expect identical text, so the number is what tells them apart in a failure.
        SCOPED_TRACE("errno " + std::to_string(c.erro));
        EXPECT_EQ(mensagens::motivoArquivo(c.erro), c.bytes);
    }
}

}  // namespace
