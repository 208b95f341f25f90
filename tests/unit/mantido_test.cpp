// What the host keeps on purpose although it looks like a typo or a slip:
// terminals, printers, the programs that read the log and the people at the
// counters already rely on it. docs/kept-behaviour.md says why for each.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/common/transcricao.h"

namespace {

using namespace std::string_literals;
using transcricao::confere;
using transcricao::Host;
using transcricao::quadrosImpressos;
using transcricao::registroLog;

using Linhas = std::vector<std::string>;

TEST(MantidoDeProposito, DercricaoNaEntradaDeErroDeSocket) {
    Host h;
    h.conecta("127.0.0.2");
    h.tomaAnexos();
    h.nucleo.servidor.Server_Error(1, 10054, "x");
    EXPECT_EQ(h.tomaAnexos(),
              Linhas{"\r\nERRO\r\nConex\xE3o: 1\r\nCodigo: 10054\r\nDercri\xE7\xE3o: x"});

    // The entries added later spell the label right: "Descrição: ". (The
    // terminal comes back first: only 32 open connections refuse one more.)
    h.conecta("127.0.0.2");
    for (int k = 2; k <= 32; ++k) h.conecta("127.0.0." + std::to_string(k + 1));
    h.tomaAnexos();
    h.conecta("127.0.0.40");
    const Linhas recusa = h.tomaAnexos();
    ASSERT_EQ(recusa.size(), 1u);
    EXPECT_EQ(
        recusa[0].rfind("\r\nERRO\r\nConex\xE3o recusada: 127.0.0.40\r\nDescri\xE7\xE3o: ", 0), 0u)
        << recusa[0];
}

TEST(MantidoDeProposito, RotulosDoLogDiferemDosDaImpressoraELfAntesDoCr) {
    Host h;
    h.janela.chkImprimir = true;  // "Serial 1"
    const int n = h.logado("127.0.0.2");
    h.recebe(n, "101\r");
    // The record's texts, the labels and the line ends of each, are spelt in
    // tests/common/registro_venda.h.
    std::vector<std::string> envios = {"3", "\x1b[H\x1b[J", "VENDA FINALIZADA"};
    for (const std::string& quadro :
         quadrosImpressos("\x1b[?24r", "ARROZ TIPO 1 5KG", "22,90", "3"))
        envios.push_back(quadro);
    confere(h, n, {{"3\r", envios, {registroLog("ARROZ TIPO 1 5KG", "22,90", "3")}}});
}

TEST(MantidoDeProposito, TeclaGastaAposCadaCampoCompleto) {
    Host h;
    const int n = h.conecta("127.0.0.2");
    h.sockets.tomaEnviados(n);
    confere(h, n,
            {// The fifth digit runs the product prompt and is lost.
             {"12345", {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "}},
             // The key after the Enter that completes the code brings "QTD:" up
             // and is lost too.
             {"101\r7", {"1", "0", "1", "\x1b[02;01H", "QTD:"}},
             {"3\r",
              {"3", "\x1b[H\x1b[J", "VENDA FINALIZADA"},
              {registroLog("ARROZ TIPO 1 5KG", "22,90", "3")}},
             // After "VENDA FINALIZADA" the next key only brings the prompt back.
             {"1", {"\x1b[H\x1b[J", "PRODUTO: "}},
             {"1", {"1"}}});
}

TEST(MantidoDeProposito, ChaveHexadecimalNoArquivo) {
    Host h;
    // "&H65" is 101 and "&O144" is 100, as the leading-number value reads them.
    std::ofstream(h.diretorio / "produto.txt", std::ios::binary)
        << "&H65  ARROZ TIPO 1 5KG        22,90 0\r\n"
           "&O144 FEIJAO CARIOCA 1KG       7,59 0\r\n";
    const int n = h.logado("127.0.0.2");
    confere(h, n,
            {{"101\r", {"1", "0", "1", "\x1b[02;01H", "QTD:"}},
             {"3\r",
              {"3", "\x1b[H\x1b[J", "VENDA FINALIZADA"},
              {registroLog("ARROZ TIPO 1 5KG", "22,90", "3")}},
             {"\r", {"\x1b[H\x1b[J", "PRODUTO: "}},
             {"100\r", {"1", "0", "0", "\x1b[02;01H", "QTD:"}}});
}

TEST(MantidoDeProposito, EscNaEsperaDaBalancaFechaOItemComPeso0) {
    Host h;
    const int n = h.logado("127.0.0.2");
    h.aguardaPeso(n);
    confere(h, n,
            {{"\x1b",
              {"\x1b[H\x1b[J", "VENDA FINALIZADA"},
              {registroLog("QUEIJO PRATO", "39,90", "0.000")}}});
}

TEST(MantidoDeProposito, PesoPulaOPrimeiroCaractereDaResposta) {
    Host h;
    const int n = h.logado("127.0.0.2");
    h.aguardaPeso(n);
    // STX is not collected; of "901234" the "9" is skipped, "01234" read.
    confere(h, n,
            {{"\x02"
              "901234\x03",
              {"\x1b[H\x1b[J", "VENDA FINALIZADA"},
              {registroLog("QUEIJO PRATO", "39,90", "1.234")}}});
}

TEST(MantidoDeProposito, EscNoProdutoVazioVoltaAoOperador) {
    Host h;
    const int n = h.logado("127.0.0.2");
    confere(h, n, {{"\x1b", {"\x1b[H\x1b[J", "OPERADOR: "}}});
}

TEST(MantidoDeProposito, NaoEncontradoAsTeclasVaoParaOCampoAntigo) {
    Host h;
    const int n = h.conecta("127.0.0.2");
    h.sockets.tomaEnviados(n);
    confere(h, n,
            {{"99\r", {"*", "*", "\x1b[H\x1b[J", "OPERADOR", "\x1b[02;01H", "NAO ENCONTRADO"}},
             // No field is active, yet the digits go on filling the old one.
             {"1", {"*"}},
             {"2", {"*", "\x1b[H\x1b[J", "OPERADOR: "}}});
}

TEST(MantidoDeProposito, ReconexaoAcrescentaOutraLinhaNaLista) {
    Host h;
    h.conecta("127.0.0.2");
    h.conecta("127.0.0.2");
    EXPECT_EQ(h.janela.conectados, (Linhas{"127.0.0.2 - 1", "127.0.0.2 - 1"}));
}

}  // namespace
