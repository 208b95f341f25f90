// The check of the data files: each problem it names, by line and in the
// shop's words, and the sound forms it must not name.

#include "data/verificacao.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/transcricao.h"

namespace fs = std::filesystem;

namespace {

using Linhas = std::vector<std::string>;

class VerificacaoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string modelo = (fs::temp_directory_path() / "verificacao_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(modelo.data()), nullptr);
        dir_ = modelo;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    /// The problems of `bytes` saved as `nome`, each as "LINE: what".
    Linhas problemas(const char* nome, const std::string& bytes) {
        std::ofstream(dir_ / nome, std::ios::binary | std::ios::trunc) << bytes;
        const Verificacao v = verificaArquivo(dir_ / nome, tipoPeloNome(dir_ / nome));
        EXPECT_EQ(v.erro, 0);
        EXPECT_EQ(v.total, v.problemas.size());
        Linhas l;
        for (const Problema& p : v.problemas) l.push_back(std::to_string(p.linha) + ": " + p.oque);
        return l;
    }
    fs::path dir_;
};

const std::string kProdutos =
    "00001 ARROZ TIPO 1 5KG        22,90 0\r\n"
    "00002 QUEIJO PRATO            39,90 1\r\n"
    "00101 LEITE INTEGRAL 1L        4,79 0\r\n"
    "00103 CAF\xC9 TORRADO 500G       18,50 0\r\n"
    "00205 P\xC3O FRANC\xCAS             14,90 1\r\n"
    "00210 MA\xC7\xC3 GALA                9,98 1\r\n"
    "00300 A\xC7\xDA"
    "CAR CRISTAL 1KG       4,59 0\r\n";
const std::string kUsuarios =
    "00001 CAIXA UM\r\n01234 CAIXA DOIS\r\n04321 SUPERVIS\xC3O\r\n09999 GER\xCANCIA\r\n";

TEST_F(VerificacaoTest, ArquivosSaosNaoTemProblema) {
    const struct {
        const char* nome;
        const char* arquivo;
        std::string bytes;
    } casos[] = {
        {"amostra de produtos", "produto.txt", kProdutos},
        {"amostra de operadores", "usuario.txt", kUsuarios},
        {"amostra em UTF-8", "produto.txt", codepage::cp1252ParaUtf8(kProdutos)},
        {"amostra em UTF-8 com BOM", "usuario.txt",
         "\xEF\xBB\xBF" + codepage::cp1252ParaUtf8(kUsuarios)},
        {"codigos com brancos em volta", "produto.txt",
         "   12 ARROZ TIPO 1 5KG        22,90 0\r\n13    FEIJAO                8,49 0\r\n"},
        {"sem a coluna da balanca", "produto.txt", "00001 ARROZ TIPO 1 5KG        22,90\r\n"},
        {"preco alinhado a esquerda e cortado", "produto.txt",
         "00004 FEIJAO PRETO 1KG     8,49\r\n"},
        {"ultima linha sem fim", "produto.txt",
         "00001 ARROZ TIPO 1 5KG        22,90 0\r\n00002 QUEIJO PRATO            39,90 1"},
        {"fins LF e CR", "usuario.txt", "00001 CAIXA UM\n00002 CAIXA DOIS\r00003 TRES"},
        {"linha em branco no fim", "usuario.txt", "00001 CAIXA UM\r\n\r\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(problemas(c.arquivo, c.bytes), Linhas{});
    }
}

TEST_F(VerificacaoTest, CadaProblemaPelaLinha) {
    const std::string ok = "00001 ARROZ TIPO 1 5KG        22,90 0\r\n";
    const struct {
        const char* nome;
        const char* arquivo;
        std::string bytes;
        Linhas esperado;
    } casos[] = {
        {"tab nas colunas",
         "produto.txt",
         ok + "00002\tQUEIJO PRATO           39,90 1\r\n",
         {"2: tabula\xE7\xE3o na coluna 6: as colunas contam caracteres; use espa\xE7os"}},
        {"linha curta",
         "produto.txt",
         ok + "00002 QUEIJO 39,90 1\r\n",
         {"2: linha curta (20 caracteres): o pre\xE7o fica nas colunas 28 a 35 e a descri\xE7\xE3o "
          "\xE9 completada com espa\xE7os at\xE9 a coluna 26"}},
        {"sem descricao",
         "produto.txt",
         ok + "00002\r\n",
         {"2: linha sem descri\xE7\xE3o (a descri\xE7\xE3o come\xE7"
          "a na coluna 7): o produto n\xE3o \xE9 encontrado"}},
        {"descricao comeca com branco",
         "produto.txt",
         "00008   QUEIJO PRATO          39,90 1\r\n",
         {"1: a descri\xE7\xE3o come\xE7"
          "a com um espa\xE7o na coluna 7: descri\xE7\xE3o, pre\xE7o e balan\xE7"
          "a saem das colunas erradas"}},
        {"preco sem algarismo",
         "produto.txt",
         "00300 SACOLA                        0\r\n",
         {"1: o pre\xE7o (colunas 28 a 35) n\xE3o tem algarismo"}},
        {"marca de pesar",
         "produto.txt",
         "00002 QUEIJO PRATO            39,90 S\r\n",
         {"1: a coluna 37 tem \"S\": s\xF3 1 (pesado na balan\xE7"
          "a), 0 ou espa\xE7o; o produto \xE9 vendido por quantidade digitada"}},
        {"codigo repetido",
         "produto.txt",
         ok + ok.substr(0, 6) + "FEIJAO" + ok.substr(12),
         {"2: o c\xF3"
          "digo 1 j\xE1 est\xE1 na linha 1: vale esta linha, a \xFAltima"}},
        {"codigo acima de 9999",
         "usuario.txt",
         "12345 CAIXA\r\n",
         {"1: o c\xF3"
          "digo 12345 passa de 9999: nenhum terminal o digita"}},
        {"codigo com fracao",
         "usuario.txt",
         "12.5  CAIXA\r\n",
         {"1: o c\xF3"
          "digo \"12.5\" (colunas 1 a 5) n\xE3o \xE9 um n\xFAmero inteiro de 0 a 9999: nenhum "
          "terminal o digita"}},
        {"cabecalho",
         "usuario.txt",
         "CODIG NOME\r\n00001 CAIXA\r\n",
         {"1: o c\xF3"
          "digo \"CODIG\" (colunas 1 a 5) n\xE3o \xE9 um n\xFAmero inteiro de 0 a 9999: nenhum "
          "terminal o digita"}},
        {"operador sem nome",
         "usuario.txt",
         "00001 \r\n",
         {"1: linha sem nome a partir da coluna 7: o operador n\xE3o entra"}},
        {"controle",
         "produto.txt",
         "00001 A\x1b[4i\x1b[2JB           9,90 0\r\n",
         {"1: caractere de controle (c\xF3"
          "digo 27) na coluna 8: sai \"?\" nos terminais"}},
        {"controle no nome",
         "usuario.txt",
         std::string("00001 CAIXA\0UM\r\n", 16),
         {"1: o arquivo n\xE3o \xE9 texto em UTF-8 nem em Windows-1252 (o byte 0x00 n\xE3o \xE9 "
          "letra em nenhum dos dois)",
          "1: caractere de controle (c\xF3"
          "digo 0) na coluna 12: sai \"?\" nos terminais"}},
        {"arquivo vazio", "produto.txt", "", {"0: o arquivo est\xE1 vazio"}},
        {"so linhas em branco",
         "usuario.txt",
         "\r\n   \r\n",
         {"0: o arquivo n\xE3o tem nenhuma linha com texto"}},
        {"byte que o Windows-1252 nao tem",
         "usuario.txt",
         "00001 CAIXA \x81\r\n",
         {"1: o arquivo n\xE3o \xE9 texto em UTF-8 nem em Windows-1252 (o byte 0x81 n\xE3o \xE9 "
          "letra em nenhum dos dois)"}},
        {"UTF-8 misturado",
         "usuario.txt",
         "00001 P\xC3\x83O\r\n00002 A\xC7O\r\n",
         {"0: o arquivo mistura UTF-8 (linha 1) com Windows-1252 (linha 2): \xE9 lido como "
          "Windows-1252 e as letras com acento em UTF-8 saem erradas; salve o arquivo todo numa "
          "codifica\xE7\xE3o s\xF3"}},
        {"caractere fora do Windows-1252",
         "usuario.txt",
         "00001 CAIXA \xE2\x98\x95\r\n",
         {"1: caractere que o Windows-1252 n\xE3o tem: nos terminais sai \"?\""}},
        {"linha longa demais",
         "usuario.txt",
         "00001 " + std::string(5000, 'A') + "\r\n",
         {"1: linha longa demais (mais de 4096 caracteres): nenhuma busca a l\xEA"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(problemas(c.arquivo, c.bytes), c.esperado);
    }
}

TEST_F(VerificacaoTest, ArquivoAusenteOuIlegivelDaOErro) {
    EXPECT_EQ(verificaArquivo(dir_ / "produto.txt", TipoArquivo::produtos).erro, ENOENT);
    fs::create_directory(dir_ / "usuario.txt");
    EXPECT_EQ(verificaArquivo(dir_ / "usuario.txt", TipoArquivo::usuarios).erro, EISDIR);
}

TEST_F(VerificacaoTest, ProblemasGuardadosSaoLimitados) {
    std::string muitas;
    for (int i = 0; i < 3000; ++i) muitas += "CODIG NOME\r\n";
    std::ofstream(dir_ / "usuario.txt", std::ios::binary) << muitas;
    const Verificacao v = verificaArquivo(dir_ / "usuario.txt", TipoArquivo::usuarios);
    EXPECT_EQ(v.total, 3000u);
    EXPECT_EQ(v.problemas.size(), kMaxProblemas);
}

TEST(VerificacaoNoInicio, UmaEntradaPorArquivoComProblemaAoComecarAEscutar) {
    transcricao::Host h;
    const fs::path dir = h.diretorio;
    h.nucleo.servidor.btIniciar_Click();  // stop
    // Sound files: nothing.
    std::ofstream(dir / "produto.txt", std::ios::binary | std::ios::trunc) << kProdutos;
    std::ofstream(dir / "usuario.txt", std::ios::binary | std::ios::trunc)
        << codepage::cp1252ParaUtf8(kUsuarios);
    h.nucleo.servidor.btIniciar_Click();
    EXPECT_EQ(h.janela.caption, "Termina");
    EXPECT_EQ(h.tomaAnexos(), Linhas{});
    h.nucleo.servidor.btIniciar_Click();  // stop: no check
    EXPECT_EQ(h.tomaAnexos(), Linhas{});

    // Seven problems in one file, the other one missing.
    std::string produtos;
    for (int i = 1; i <= 7; ++i) {
        produtos += "0000" + std::to_string(i) + " ARROZ TIPO 1 5KG        22,90 S\r\n";
    }
    std::ofstream(dir / "produto.txt", std::ios::binary | std::ios::trunc) << produtos;
    fs::remove(dir / "usuario.txt");
    h.nucleo.servidor.btIniciar_Click();
    const std::string tab =
        ": a coluna 37 tem \"S\": s\xF3 1 (pesado na balan\xE7"
        "a), 0 ou espa\xE7o; o produto \xE9 vendido por quantidade digitada";
    EXPECT_EQ(h.tomaAnexos(),
              (Linhas{"\r\nERRO\r\nArquivo: " + dir.string() +
                          "/usuario.txt\r\nDescri\xE7\xE3o: o arquivo n\xE3o foi encontrado: ele "
                          "deve ficar na pasta " +
                          dir.string(),
                      "\r\nERRO\r\nArquivo: " + dir.string() +
                          "/produto.txt\r\nDescri\xE7\xE3o: 7 "
                          "problemas\r\nlinha 1" +
                          tab + "\r\nlinha 2" + tab + "\r\nlinha 3" + tab + "\r\nlinha 4" + tab +
                          "\r\nlinha 5" + tab + "\r\n(e mais 2)"}));

    // A start that fails (the port taken) checks nothing.
    h.nucleo.servidor.btIniciar_Click();  // stop
    h.sockets.resultadoListen = {false, 10048, "Address in use"};
    h.nucleo.servidor.btIniciar_Click();
    EXPECT_EQ(h.tomaAnexos().size(), 1u);  // the listen's own entry
}

}  // namespace
