// The real window with data files as shops write them: the entry at Inicia
// for a file with problems, and a description holding control bytes sold
// with printing on. This program lies in a folder of its own, whose files
// the tests write (one test at a time: they share the folder).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QRadioButton>
#include <filesystem>
#include <fstream>
#include <string>

#include "apoio.h"

namespace {

namespace fs = std::filesystem;
using apoio::Terminal;

fs::path pasta() {
    return {QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString()};
}

void escreve(const char* nome, const std::string& bytes) {
    fs::remove(pasta() / nome);
    std::ofstream(pasta() / nome, std::ios::binary) << bytes;
}

TEST(DadosJanela, InicioNomeiaOsProblemasDeCadaArquivo) {
    escreve("usuario.txt", "01234 CAIXA DOIS\r\n01234 CAIXA TRES\r\n");
    escreve("produto.txt",
            "00001 ARROZ TIPO 1 5KG        22,90 0\r\n"
            "00002\tQUEIJO PRATO            39,90 1\r\n");
    apoio::Host h;
    ASSERT_TRUE(h.inicia());
    const std::string p = pasta().string();
    EXPECT_EQ(h.janela.textoLog(),
              "\r\nERRO\r\nArquivo: " + p +
                  "/usuario.txt\r\nDescri\xE7\xE3o: 1 problema\r\nlinha 2: o c\xF3"
                  "digo 1234 j\xE1 est\xE1 na linha 1: vale esta linha, a \xFAltima"
                  "\r\nERRO\r\nArquivo: " +
                  p +
                  "/produto.txt\r\nDescri\xE7\xE3o: 1 problema\r\nlinha 2: tabula\xE7\xE3o na "
                  "coluna 6: as colunas contam caracteres; use espa\xE7os");
    // Termina and Inicia again: checked again, the same entries once more.
    h.btIniciar()->click();
    const std::string antes = h.janela.textoLog();
    ASSERT_TRUE(h.inicia());
    EXPECT_EQ(h.janela.textoLog(), antes + antes);
}

TEST(DadosJanela, DescricaoComControlesImpressaSemSairDoQuadro) {
    // ESC [4i would end the pass-through early and ESC [2J clear the
    // terminal's screen; saved in UTF-8, the accent is one character.
    escreve("usuario.txt", "01234 CAIXA DOIS\r\n");
    escreve("produto.txt", "00001 P\xC3\x83O\x1b[4i\x1b[2J\x07             9,90 0\r\n");
    apoio::Host h;
    ASSERT_TRUE(h.inicia());
    h.controle<QCheckBox>("chkimprimir")->setChecked(true);
    h.controle<QRadioButton>("optImprimirParalela")->click();
    Terminal t{apoio::loopback(2)};
    ASSERT_TRUE(t.conecta(h.porta));
    ASSERT_TRUE(t.esperaFim("\x1b[H\x1b[JOPERADOR: "));
    for (const char* k : {"1", "2", "3"}) ASSERT_TRUE(t.tecla(k, "*"));
    ASSERT_TRUE(t.tecla("4", "\x1b[H\x1b[JPRODUTO: "));
    ASSERT_TRUE(t.tecla("1", "1"));
    ASSERT_TRUE(t.tecla("\r", "\x1b[02;01HQTD:"));
    ASSERT_TRUE(t.tecla("2", "2"));
    t.envia("\r");
    ASSERT_TRUE(t.esperaFim("\x1b[?24l\x1b[5iQTD:2\n\r\x1b[4i"));
    const std::string fim =
        "\x1b[H\x1b[J"
        "VENDA FINALIZADA"
        "\x1b[?24l\x1b[5iVENDA FINALIZADA\r\n\r\x1b[4i"
        "\x1b[?24l\x1b[5iPRODUTO: P\xC3O?[4i?[2J?\r\n\r\x1b[4i"
        "\x1b[?24l\x1b[5iVALOR: 9,90\r\n\r\x1b[4i"
        "\x1b[?24l\x1b[5iQTD:2\n\r\x1b[4i";
    ASSERT_GE(t.recebido.size(), fim.size());
    EXPECT_EQ(t.recebido.substr(t.recebido.size() - fim.size()), fim);
    EXPECT_EQ(h.janela.textoLog(),
              "\r\nERRO\r\nArquivo: " + pasta().string() +
                  "/produto.txt\r\nDescri\xE7\xE3o: 1 problema\r\nlinha 1: caractere de controle "
                  "(c\xF3"
                  "digo 27) na coluna 10: sai \"?\" nos terminais"
                  "VENDA FINALIZADA\r\nPRODUTO:P\xC3O?[4i?[2J?\r\nVALOR :9,90\r\nQTD:2\r\n"
                  "-------------------------------\r\n");
}

}  // namespace
