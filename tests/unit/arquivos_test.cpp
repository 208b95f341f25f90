#include "data/arquivos.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "tests/common/fakes.h"

namespace fs = std::filesystem;

namespace {

class ArquivosTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string modelo = (fs::temp_directory_path() / "arquivos_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(modelo.data()), nullptr);
        dir_ = modelo;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void escreve(const char* nome, const std::string& bytes) {
        std::ofstream f(dir_ / nome, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(f.good());
    }

    fs::path dir_;
    FakeJanela janela_;
};

// Two products in fixed columns: 1 counted, 2 weighed.
const std::string kAmostra =
    "00001 ARROZ TIPO 1 5KG        22,90 0\r\n"
    "00002 QUEIJO PRATO            39,90 1\r\n";

struct CasoBusca {
    const char* nome;
    std::string arquivo;
    std::int16_t codigo;
    std::string esperado;
};

const std::vector<CasoBusca> kCasosBusca = {
    {"amostra 1", kAmostra, 1, "ARROZ TIPO 1 5KG        22,90 0"},
    {"amostra 2", kAmostra, 2, "QUEIJO PRATO            39,90 1"},
    {"amostra ausente", kAmostra, 3, ""},
    {"amostra codigo 0", kAmostra, 0, ""},

    // Forms of the key.
    {"zeros a esquerda", "00012 DOZE\r\n", 12, "DOZE"},
    {"brancos depois", "12    DOZE\r\n", 12, "DOZE"},
    {"brancos antes", "   12 DOZE\r\n", 12, "DOZE"},
    {"fracao nao casa", "12.5  MEIO\r\n", 12, ""},
    {"fracao nao casa seguinte", "12.5  MEIO\r\n", 13, ""},
    {"letras depois do numero", "12AB  DOZE\r\n", 12, "DOZE"},
    {"dois pontos depois do numero", "1:    UM\r\n", 1, "UM"},
    {"branco no meio ignorado", "1 2   DOZE\r\n", 12, "DOZE"},
    {"hexadecimal", "&HC   DOZE\r\n", 12, "DOZE"},
    {"expoente", "1E1   DEZ\r\n", 10, "DEZ"},
    {"negativo", "-1    MENOS\r\n", -1, "MENOS"},
    {"so cinco colunas na chave", "000012 X\r\n", 1, "X"},
    {"sexta coluna nao entra na chave", "000012 X\r\n", 12, ""},
    {"coluna 6 nao lida", "00001ZNOME\r\n", 1, "NOME"},
    {"cabecalho e chave 0", "CODIG DESCRICAO\r\n00001 ARROZ\r\n", 0, "DESCRICAO"},
    {"cabecalho nao casa 1", "CODIG DESCRICAO\r\n00001 ARROZ\r\n", 1, "ARROZ"},
    {"bytes nao ASCII na chave", "\xC7\xC7\xC7\xC7\xC7 CE\r\n", 0, "CE"},

    // The last matching line decides.
    {"duplicado", "00005 PRIMEIRO\r\n00005 SEGUNDO\r\n00006 OUTRO\r\n", 5, "SEGUNDO"},
    {"resto em branco esconde", "00005 PRIMEIRO\r\n00005        \r\n", 5, ""},
    {"linha de 6 esconde", "00005 PRIMEIRO\r\n00005 \r\n", 5, ""},
    {"linha de 5 esconde", "00005 PRIMEIRO\r\n00005\r\n", 5, ""},
    {"linha curta de codigo 0", "00000 ZERO\r\n0\r\n", 0, ""},
    {"linha vazia e chave 0", "00000 ZERO\r\n\r\n", 0, ""},
    {"linha em branco e chave 0", "00000 ZERO\r\n   \r\n", 0, ""},

    // Empty file.
    {"arquivo vazio 0", "", 0, ""},
    {"arquivo vazio 1", "", 1, ""},

    // Line ends.
    {"CR LF final sem linha vazia", "00000 ZERO\r\n", 0, "ZERO"},
    {"LF final sem linha vazia", "00000 ZERO\n", 0, "ZERO"},
    {"CR final sem linha vazia", "00000 ZERO\r", 0, "ZERO"},
    {"CR sozinho", "00001 UM\r00002 DOIS\r00003 TRES\r", 2, "DOIS"},
    {"LF sozinho", "00001 UM\n00002 DOIS\n00003 TRES\n", 2, "DOIS"},
    {"mistura", "00001 UM\r\n00002 DOIS\n00003 TRES\r00004 QUATRO", 3, "TRES"},
    {"ultima linha sem fim de linha", "00001 UM\r\n00002 DOIS", 2, "DOIS"},
    {"fim de linha fora do resultado", "00001 UM   \r\n", 1, "UM"},
    {"CR CR LF sao duas linhas", "00000 ZERO\r\r\n", 0, ""},
    {"LF CR sao duas linhas", "00000 ZERO\n\r", 0, ""},

    // The result: trimmed of spaces only, bytes unchanged.
    {"brancos internos ficam", "00001   CAIXA  UM   \r\n", 1, "CAIXA  UM"},
    {"tab vira ?", "00001 \tCAIXA UM\t \r\n", 1, "?CAIXA UM?"},
    {"bytes nao ASCII", "00001 P\xC3O DE A\xC7UCAR\r\n", 1, "P\xC3O DE A\xC7UCAR"},
    {"texto depois da coluna 37", "00001 ARROZ TIPO 1 5KG        22,90 0 EXTRA\r\n", 1,
     "ARROZ TIPO 1 5KG        22,90 0 EXTRA"},
};

TEST_F(ArquivosTest, ProdutoGetCasos) {
    // Every case also runs with tiny read buffers, so that each line, key and
    // CR LF gets split at every possible place.
    const std::vector<std::size_t> buffers = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11};
    for (const auto& c : kCasosBusca) {
        escreve("produto.txt", c.arquivo);
        for (std::size_t b : buffers) {
            SCOPED_TRACE(std::string(c.nome) + ", buffer " + (b ? std::to_string(b) : "padrao"));
            ArquivosDados dados(dir_, janela_);
            if (b) dados.defineTamanhoBuffer(b);
            EXPECT_EQ(dados.produtoGet(c.codigo), c.esperado);
        }
    }
    EXPECT_TRUE(janela_.anexos.empty());
}

TEST_F(ArquivosTest, ChavesIncomunsEmQualquerPosicaoDoBloco) {
    // Lines whose key is five digits are passed over by comparing them with
    // the code's five digits; every other key is read by value. Each key sits
    // after a filler line of every length from 0 to 70 bytes, so it starts at
    // every place of an eight-byte word, with each kind of line end, and six
    // lines of one length follow it.
    struct Chave {
        const char* chave;  // columns 1 to 5
        bool casa1;         // its leading-number value is 1
    };
    const Chave chaves[] = {
        {" 1   ", true},  {"+1   ", true},  {"1.0  ", true},  {"&H1  ", true},  {"01   ", true},
        {"1E0  ", true},  {"00001", true},  {"0001A", true},  {"1    ", true},  {"   01", true},
        {"0 0 1", true},  {"10000", false}, {"00010", false}, {"-0001", false}, {"00011", false},
        {"1 0  ", false}, {"&H11 ", false}, {"0.1  ", false}, {"11111", false}, {"2E0  ", false},
    };
    const std::string outra = "00007 OUTRO";
    for (const char* fim : {"\r\n", "\r", "\n"}) {
        for (const Chave& k : chaves) {
            for (std::size_t desvio = 0; desvio <= 70; ++desvio) {
                SCOPED_TRACE(std::string("chave \"") + k.chave + "\", desvio " +
                             std::to_string(desvio) + ", fim " + std::to_string(std::strlen(fim)));
                // A line of `desvio` filler bytes (no key: value 0) comes first.
                std::string arquivo = std::string(desvio, 'X') + fim;
                arquivo += std::string(k.chave) + " ALVO" + fim;
                for (int i = 0; i < 6; ++i) arquivo += outra + fim;
                escreve("produto.txt", arquivo);
                ArquivosDados dados(dir_, janela_);
                EXPECT_EQ(dados.produtoGet(1), k.casa1 ? "ALVO" : "");
                EXPECT_EQ(dados.produtoGet(7), "OUTRO");
            }
        }
    }
    EXPECT_TRUE(janela_.anexos.empty());
}

/// A line of `comprimento` characters: "CCCCC Lc", the code and its last
/// digit, then filler, with `meio` in the middle of the filler (column 9 on)
/// where there is room. Cut short, it keeps its first characters.
std::string linhaDeCodigo(int codigo, std::size_t comprimento, const char* meio = nullptr) {
    char inicio[16];
    std::snprintf(inicio, sizeof inicio, "%05d L%d", codigo, codigo % 10);
    std::string l = inicio;
    if (l.size() < comprimento) l += std::string(comprimento - l.size(), '.');
    l.resize(comprimento);
    const std::size_t n = meio != nullptr ? std::strlen(meio) : 0;
    if (n > 0 && comprimento >= 8 + n) l.replace(8 + (comprimento - 8 - n) / 2, n, meio);
    return l;
}

TEST_F(ArquivosTest, LinhasDeMesmoComprimentoEUmaDiferente) {
    // Once two lines in a row have one length, each next line is taken to
    // have it too, and that is checked. A run of such lines is broken here by
    // a line of each kind that could fool the check, at every length around
    // the eight-byte words it tests, with every line end; each line must
    // still be found by its own code. Lines 1 to 4 and 6 to 9 are the run.
    struct Linha {
        std::string texto;
        std::string fim;
    };
    struct Quebra {
        const char* nome;
        int diferenca;     // its length against the run's
        const char* meio;  // bytes put in its filler, if any
        const char* fim;   // its line end; nullptr: the run's
    };
    const Quebra quebras[] = {
        {"igual", 0, nullptr, nullptr},      {"um a menos", -1, nullptr, nullptr},
        {"um a mais", 1, nullptr, nullptr},  {"oito a mais", 8, nullptr, nullptr},
        {"tab no meio", 0, "\t", nullptr},   {"bytes 0x0E e 0x0C", 0, "\x0E\x0C", nullptr},
        {"acentos", 0, "\xC7\xC3", nullptr}, {"fim CR LF", 0, nullptr, "\r\n"},
        {"fim LF", 0, nullptr, "\n"},        {"fim CR", 0, nullptr, "\r"},
    };
    const char* const fins[] = {"\r\n", "\n", "\r"};

    auto confere = [&](const std::string& nome, const std::vector<Linha>& linhas) {
        std::string arquivo;
        std::map<int, std::string> esperado;  // code -> its last line's columns 7 on
        for (const Linha& l : linhas) {
            arquivo += l.texto + l.fim;
            if (l.texto.size() >= 5) {
                std::string resto = l.texto.size() > 6 ? l.texto.substr(6) : "";
                for (char& b : resto) {
                    if (static_cast<unsigned char>(b) < 0x20) b = '?';  // a control byte
                }
                esperado[std::stoi(l.texto.substr(0, 5))] = resto;
            }
        }
        escreve("produto.txt", arquivo);
        for (std::size_t buffer : {std::size_t{0}, std::size_t{13}, std::size_t{64}}) {
            SCOPED_TRACE(nome + ", buffer " + std::to_string(buffer));
            ArquivosDados dados(dir_, janela_);
            if (buffer) dados.defineTamanhoBuffer(buffer);
            for (const auto& [codigo, resto] : esperado) {
                EXPECT_EQ(dados.produtoGet(static_cast<std::int16_t>(codigo)), resto)
                    << "codigo " << codigo;
            }
        }
    };

    for (const char* fim : fins) {
        for (std::size_t comprimento : {7, 8, 9, 10, 15, 16, 17, 24, 25, 37}) {
            const std::string onde = ", comprimento " + std::to_string(comprimento) + ", fim " +
                                     std::to_string(std::strlen(fim));
            auto comRun = [&](const std::vector<Linha>& meio) {
                std::vector<Linha> linhas;
                for (int codigo = 1; codigo <= 4; ++codigo) {
                    linhas.push_back({linhaDeCodigo(codigo, comprimento), fim});
                }
                linhas.insert(linhas.end(), meio.begin(), meio.end());
                for (int codigo = 6; codigo <= 9; ++codigo) {
                    linhas.push_back({linhaDeCodigo(codigo, comprimento), fim});
                }
                return linhas;
            };
            for (const Quebra& q : quebras) {
                const auto n = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(comprimento) +
                                                        q.diferenca);
                confere(q.nome + onde,
                        comRun({{linhaDeCodigo(5, n, q.meio), q.fim != nullptr ? q.fim : fim}}));
            }
            // Two lines in the place of one of the run's length: a line end
            // at each place inside it, so that only the check of every byte
            // before the guessed end tells them apart.
            for (const char* dentro : fins) {
                for (std::size_t j = 0; j + std::strlen(dentro) <= comprimento; ++j) {
                    const std::size_t resto = comprimento - j - std::strlen(dentro);
                    confere("quebra na coluna " + std::to_string(j + 1) + ", fim dentro " +
                                std::to_string(std::strlen(dentro)) + onde,
                            comRun({{linhaDeCodigo(5, comprimento).substr(0, j), dentro},
                                    {linhaDeCodigo(77, resto), fim}}));
                }
            }
        }
    }
    EXPECT_TRUE(janela_.anexos.empty());
}

TEST_F(ArquivosTest, LeituraEmBlocoInteiroIgualALeituraByteAByte) {
    // Random files of keys, blanks and line ends: the fast reading of large
    // blocks must find what the reading of one byte at a time finds.
    std::uint32_t semente = 12345;
    auto sorteia = [&semente](std::uint32_t n) {
        semente = semente * 1664525U + 1013904223U;
        return (semente >> 8) % n;
    };
    const std::string alfabeto = "0000011111  \r\r\n\n\n+.E&HX9";
    for (int arquivo = 0; arquivo < 300; ++arquivo) {
        std::string texto;
        const std::uint32_t tamanho = 64 + sorteia(400);
        for (std::uint32_t i = 0; i < tamanho; ++i) texto += alfabeto[sorteia(alfabeto.size())];
        escreve("produto.txt", texto);
        ArquivosDados lento(dir_, janela_);
        lento.defineTamanhoBuffer(1);
        ArquivosDados rapido(dir_, janela_);
        for (std::int16_t codigo : {0, 1, 10, 11, 100, 10000, 11111, -1}) {
            SCOPED_TRACE("arquivo " + std::to_string(arquivo) + ", codigo " +
                         std::to_string(codigo));
            EXPECT_EQ(rapido.produtoGet(codigo), lento.produtoGet(codigo));
        }
    }
}

TEST_F(ArquivosTest, OperadorGetLeUsuarioTxt) {
    escreve("usuario.txt", "00001 CAIXA UM\r\n00002 CAIXA DOIS\r\n");
    escreve("produto.txt", kAmostra);
    ArquivosDados dados(dir_, janela_);
    EXPECT_EQ(dados.operadorGet(1), "CAIXA UM");
    EXPECT_EQ(dados.operadorGet(2), "CAIXA DOIS");
    EXPECT_EQ(dados.operadorGet(3), "");
    EXPECT_EQ(dados.produtoGet(2), "QUEIJO PRATO            39,90 1");
    EXPECT_TRUE(janela_.anexos.empty());
}

TEST_F(ArquivosTest, LinhaMaiorQueOBuffer) {
    // Lines of 4096 characters, the longest a record may be, read 1000 bytes
    // at a time: one matching, one not.
    const std::string longo(4086, 'X');
    escreve("produto.txt", "00001 A" + longo + "Z  \r\n00002 " + longo + "1234\r\n00003 FIM");
    ArquivosDados dados(dir_, janela_);
    dados.defineTamanhoBuffer(1000);
    EXPECT_EQ(dados.produtoGet(1), "A" + longo + "Z");
    EXPECT_EQ(dados.produtoGet(2), longo + "1234");
    EXPECT_EQ(dados.produtoGet(3), "FIM");
    EXPECT_EQ(dados.produtoGet(4), "");
}

TEST_F(ArquivosTest, LinhaDeMaisDe4096CaracteresNaoEhRegistro) {
    // A longer line matches no code: an earlier match stays, the next line
    // is read. Line ends are not counted; trailing blanks are.
    const std::string x4090(4090, 'X');  // after "00001 ", a line of 4096
    const std::string x5000(5000, 'X');
    const CasoBusca casos[] = {
        {"4096 characters are a record", "00001 " + x4090 + "\r\n", 1, x4090},
        {"4096 as the last line without line end", "00001 " + x4090, 1, x4090},
        {"4097 are none: the earlier match stays", "00001 ANTES\r\n00001 " + x4090 + "Y\r\n", 1,
         "ANTES"},
        {"4097 with a trailing blank", "00001 " + x4090 + " \r\n", 1, ""},
        {"the line after a long one", "00001 " + x5000 + "\r\n00002 DEPOIS\r\n", 2, "DEPOIS"},
        {"a long one ended by a lone CR", "00001 " + x5000 + "\r00001 DEPOIS", 1, "DEPOIS"},
        {"a long one ended by a lone LF", "00001 " + x5000 + "\n00001 DEPOIS", 1, "DEPOIS"},
        {"a long last line", "00001 ANTES\r\n00001 " + x5000, 1, "ANTES"},
        {"a long line of NUL bytes has key 0 and is none",
         "00000 ZERO\r\n" + std::string(5000, '\0') + "\r\n", 0, "ZERO"},
        {"a line of a megabyte", "00001 " + std::string(std::size_t{1} << 20, 'X') + "\r\n", 1, ""},
    };
    for (const auto& c : casos) {
        escreve("produto.txt", c.arquivo);
        for (std::size_t b : {0, 1, 7, 1000, 4096, 4097, 4103}) {
            if (b == 1 && c.arquivo.size() > 20000) continue;  // a read per byte
            SCOPED_TRACE(std::string(c.nome) + ", buffer " + (b ? std::to_string(b) : "padrao"));
            ArquivosDados dados(dir_, janela_);
            if (b) dados.defineTamanhoBuffer(b);
            EXPECT_EQ(dados.produtoGet(c.codigo), c.esperado);
            EXPECT_FALSE(dados.leituraFalhou());
        }
    }
    EXPECT_TRUE(janela_.anexos.empty());
}

TEST_F(ArquivosTest, SoArquivoComumELidoSemEsperar) {
    // None of these may hold the lookup: a named pipe with no writer (a
    // blocking open waits for one), a link to /dev/zero (never ends), a
    // socket. Each is refused with the file's error entry; a link to a
    // regular file is read as that file.
    const std::string naoComum =
        "n\xE3o \xE9 um arquivo comum (\xE9 um dispositivo, um canal ou um soquete): no lugar dele "
        "deve ficar um arquivo de texto";
    const fs::path caminho = dir_ / "produto.txt";
    const fs::path outro = dir_ / "outro.txt";
    const struct {
        const char* nome;
        void (*cria)(const fs::path& caminho, const fs::path& outro);
        std::string descricao;  // empty: read
        std::string nomeado;    // the file the entry names
    } casos[] = {
        {"FIFO with no writer",
         [](const fs::path& c, const fs::path&) { ASSERT_EQ(::mkfifo(c.c_str(), 0600), 0); },
         naoComum, caminho.string()},
        {"link to /dev/zero",
         [](const fs::path& c, const fs::path&) { fs::create_symlink("/dev/zero", c); }, naoComum,
         "/dev/zero"},
        {"link to /dev/null",
         [](const fs::path& c, const fs::path&) { fs::create_symlink("/dev/null", c); }, naoComum,
         "/dev/null"},
        {"Unix socket",
         [](const fs::path& c, const fs::path&) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_GE(s, 0);
             sockaddr_un endereco{};
             endereco.sun_family = AF_UNIX;
             ASSERT_LT(c.string().size(), sizeof endereco.sun_path);
             std::strcpy(endereco.sun_path, c.c_str());
             EXPECT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco), 0);
             ::close(s);
         },
         naoComum, caminho.string()},
        {"directory", [](const fs::path& c, const fs::path&) { fs::create_directory(c); },
         "\xE9 uma pasta, n\xE3o um arquivo", caminho.string()},
        {"link to a regular file",
         [](const fs::path& c, const fs::path& o) {
             std::ofstream(o, std::ios::binary) << "00001 PELO ATALHO\r\n";
             fs::create_symlink(o, c);
         },
         "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        fs::remove_all(caminho);
        fs::remove_all(outro);
        janela_.anexos.clear();
        c.cria(caminho, outro);
        ArquivosDados dados(dir_, janela_);
        if (c.descricao.empty()) {
            EXPECT_EQ(dados.produtoGet(1), "PELO ATALHO");
            EXPECT_FALSE(dados.leituraFalhou());
            EXPECT_TRUE(janela_.anexos.empty());
            continue;
        }
        EXPECT_EQ(dados.produtoGet(1), "");
        EXPECT_TRUE(dados.leituraFalhou());
        EXPECT_EQ(dados.produtoGet(0), "");
        EXPECT_EQ(janela_.anexos,
                  std::vector<std::string>(2, "\r\nERRO\r\nArquivo: " + c.nomeado +
                                                  "\r\nDescri\xE7\xE3o: " + c.descricao));
    }
}

TEST_F(ArquivosTest, LeituraFalhouDizDaUltimaBusca) {
    ArquivosDados dados(dir_, janela_);
    EXPECT_FALSE(dados.leituraFalhou());
    EXPECT_EQ(dados.operadorGet(1), "");  // no usuario.txt
    EXPECT_TRUE(dados.leituraFalhou());
    escreve("produto.txt", kAmostra);
    EXPECT_EQ(dados.produtoGet(3), "");  // read, and not found
    EXPECT_FALSE(dados.leituraFalhou());
    EXPECT_EQ(dados.operadorGet(1), "");
    EXPECT_TRUE(dados.leituraFalhou());
    escreve("usuario.txt", "00001 CAIXA UM\r\n");
    EXPECT_EQ(dados.operadorGet(2), "");
    EXPECT_FALSE(dados.leituraFalhou());
    EXPECT_EQ(dados.operadorGet(1), "CAIXA UM");
    EXPECT_FALSE(dados.leituraFalhou());
    EXPECT_EQ(janela_.anexos.size(), 2u);
}

TEST_F(ArquivosTest, ArquivoEditadoELidoDeNovo) {
    ArquivosDados dados(dir_, janela_);
    escreve("produto.txt", kAmostra);
    EXPECT_EQ(dados.produtoGet(2), "QUEIJO PRATO            39,90 1");
    escreve("produto.txt", "00002 QUEIJO MINAS            45,00 1\r\n");
    EXPECT_EQ(dados.produtoGet(2), "QUEIJO MINAS            45,00 1");
    EXPECT_EQ(dados.produtoGet(1), "");
    EXPECT_TRUE(janela_.anexos.empty());
}

TEST_F(ArquivosTest, ArquivoAusenteDaVazioERegistraErro) {
    ArquivosDados dados(dir_, janela_);
    EXPECT_EQ(dados.produtoGet(1), "");
    EXPECT_EQ(dados.operadorGet(1), "");
    ASSERT_EQ(janela_.anexos.size(), 2u);
    EXPECT_EQ(janela_.anexos[0], "\r\nERRO\r\nArquivo: " + dir_.string() +
                                     "/produto.txt\r\nDescri\xE7\xE3o: o arquivo n\xE3o foi "
                                     "encontrado: ele deve ficar na pasta " +
                                     dir_.string());
    EXPECT_EQ(janela_.anexos[1], "\r\nERRO\r\nArquivo: " + dir_.string() +
                                     "/usuario.txt\r\nDescri\xE7\xE3o: o arquivo n\xE3o foi "
                                     "encontrado: ele deve ficar na pasta " +
                                     dir_.string());
}

TEST_F(ArquivosTest, CaminhoDoErroEmWindows1252) {
    const fs::path sub = dir_ / "Caixa S\xC3\xA3o";  // "Caixa São" in UTF-8
    fs::create_directory(sub);
    ArquivosDados dados(sub, janela_);
    EXPECT_EQ(dados.produtoGet(1), "");
    ASSERT_EQ(janela_.anexos.size(), 1u);
    EXPECT_EQ(janela_.anexos[0],
              "\r\nERRO\r\nArquivo: " + dir_.string() +
                  "/Caixa S\xE3o/produto.txt\r\nDescri\xE7\xE3o: o arquivo n\xE3o foi encontrado: "
                  "ele deve ficar na pasta " +
                  dir_.string() + "/Caixa S\xE3o");
}

TEST_F(ArquivosTest, DiretorioComONomeDoArquivo) {
    fs::create_directory(dir_ / "produto.txt");
    ArquivosDados dados(dir_, janela_);
    EXPECT_EQ(dados.produtoGet(0), "");
    ASSERT_EQ(janela_.anexos.size(), 1u);
    EXPECT_EQ(janela_.anexos[0],
              "\r\nERRO\r\nArquivo: " + dir_.string() +
                  "/produto.txt\r\nDescri\xE7\xE3o: \xE9 uma pasta, n\xE3o um arquivo");
}

struct CasoColunas {
    const char* nome;
    std::string linha;  // a product line, column 1 on
    std::string descricao;
    std::string valor;
    std::string pesar;
};

const std::vector<CasoColunas> kCasosColunas = {
    {"contado", "00001 ARROZ TIPO 1 5KG        22,90 0", "ARROZ TIPO 1 5KG", "22,90", "0"},
    {"pesado", "00002 QUEIJO PRATO            39,90 1", "QUEIJO PRATO", "39,90", "1"},
    {"campos cheios", "00003 ABCDEFGHIJKLMNOPQRST 12345678 1", "ABCDEFGHIJKLMNOPQRST", "12345678",
     "1"},
    {"preco alinhado a esquerda", "00004 FEIJAO PRETO 1KG     8,49     1", "FEIJAO PRETO 1KG",
     "8,49", "1"},
    {"para depois do preco", "00005 ARROZ TIPO 1 5KG        22,90", "ARROZ TIPO 1 5KG", "22,90",
     ""},
    {"coluna 37 em branco", "00005 ARROZ TIPO 1 5KG        22,90  ", "ARROZ TIPO 1 5KG", "22,90",
     ""},
    {"para dentro do preco", "00006 ARROZ TIPO 1 5KG        22,", "ARROZ TIPO 1 5KG", "22,", ""},
    {"para dentro da descricao", "00007 ARROZ TIPO", "ARROZ TIPO", "", ""},
    {"descricao comeca com brancos", "00008   QUEIJO PRATO          39,90 1", "QUEIJO PRATO",
     "39,90 1", ""},
    {"descricao toda em branco", "00009                         10,00 0", "10,00 0", "", ""},
    {"texto depois da coluna 37", "00010 ARROZ TIPO 1 5KG        22,90 0 EXTRA", "ARROZ TIPO 1 5KG",
     "22,90", "0"},
    {"tab na descricao", "00011 \tCAFE                   12,00 0", "?CAFE", "12,00", "0"},
    {"acentos", "00012 A\xC7UCAR CRISTAL 1KG       5,99 0", "A\xC7UCAR CRISTAL 1KG", "5,99", "0"},
};

TEST_F(ArquivosTest, ColunasDoRegistro) {
    for (const auto& c : kCasosColunas) {
        SCOPED_TRACE(c.nome);
        escreve("produto.txt", c.linha + "\r\n");
        ArquivosDados dados(dir_, janela_);
        const std::int16_t codigo = static_cast<std::int16_t>(std::stoi(c.linha.substr(0, 5)));
        const std::string registro = dados.produtoGet(codigo);
        EXPECT_EQ(ArquivosDados::produtoGetDescricao(registro), c.descricao);
        EXPECT_EQ(ArquivosDados::produtoGetValor(registro), c.valor);
        EXPECT_EQ(ArquivosDados::produtoGetPesar(registro), c.pesar);
    }
}

TEST(ArquivosColunas, LimitesDosCampos) {
    // Records that end before or inside a field, and fields with no blank
    // around them, so that one position too many or too few shows.
    EXPECT_EQ(ArquivosDados::produtoGetDescricao(""), "");
    EXPECT_EQ(ArquivosDados::produtoGetValor(""), "");
    EXPECT_EQ(ArquivosDados::produtoGetPesar(""), "");
    const std::string vinte = "ABCDEFGHIJKLMNOPQRST";
    EXPECT_EQ(ArquivosDados::produtoGetDescricao(vinte + "UVWXYZ0123456789"), vinte);
    EXPECT_EQ(ArquivosDados::produtoGetValor(vinte + " "), "");
    EXPECT_EQ(ArquivosDados::produtoGetValor(vinte + " 1"), "1");
    EXPECT_EQ(ArquivosDados::produtoGetValor(vinte + "U123456789"), "12345678");
    EXPECT_EQ(ArquivosDados::produtoGetPesar(vinte + " 12345678 "), "");
    EXPECT_EQ(ArquivosDados::produtoGetPesar(vinte + " 1234567890"), "0");
    EXPECT_EQ(ArquivosDados::produtoGetPesar(vinte + " 12345678 1 "), "1");
}

// The sample files, as the host's folder has them, in Windows-1252.
const std::string kProdutosAmostra =
    "00001 ARROZ TIPO 1 5KG        22,90 0\r\n"
    "00002 QUEIJO PRATO            39,90 1\r\n"
    "00101 LEITE INTEGRAL 1L        4,79 0\r\n"
    "00103 CAF\xC9 TORRADO 500G       18,50 0\r\n"
    "00205 P\xC3O FRANC\xCAS             14,90 1\r\n"
    "00210 MA\xC7\xC3 GALA                9,98 1\r\n"
    "00300 A\xC7\xDA"
    "CAR CRISTAL 1KG       4,59 0\r\n";
const std::string kUsuariosAmostra =
    "00001 CAIXA UM\r\n01234 CAIXA DOIS\r\n04321 SUPERVIS\xC3O\r\n09999 GER\xCANCIA\r\n";

TEST_F(ArquivosTest, AmostrasEmUtf8DaoOsMesmosRegistros) {
    // Saved in UTF-8 (with and without a byte-order mark), the samples give
    // the records they give in Windows-1252, read with every buffer size.
    struct Forma {
        const char* nome;
        std::string prefixo;
    };
    const Forma formas[] = {{"UTF-8", ""}, {"UTF-8 com BOM", "\xEF\xBB\xBF"}};
    const std::int16_t produtos[] = {1, 2, 101, 103, 205, 210, 300, 4};
    const std::int16_t operadores[] = {1, 1234, 4321, 9999, 2};
    for (const Forma& f : formas) {
        for (std::size_t b : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
            SCOPED_TRACE(std::string(f.nome) + ", buffer " + std::to_string(b));
            escreve("produto.txt", f.prefixo + codepage::cp1252ParaUtf8(kProdutosAmostra));
            escreve("usuario.txt", f.prefixo + codepage::cp1252ParaUtf8(kUsuariosAmostra));
            ArquivosDados utf8(dir_, janela_);
            if (b) utf8.defineTamanhoBuffer(b);
            std::map<int, std::string> lidos;
            for (std::int16_t c : produtos) lidos[c] = utf8.produtoGet(c);
            for (std::int16_t c : operadores) lidos[-c] = utf8.operadorGet(c);
            escreve("produto.txt", kProdutosAmostra);
            escreve("usuario.txt", kUsuariosAmostra);
            ArquivosDados cp1252(dir_, janela_);
            for (std::int16_t c : produtos) EXPECT_EQ(lidos[c], cp1252.produtoGet(c)) << c;
            for (std::int16_t c : operadores) EXPECT_EQ(lidos[-c], cp1252.operadorGet(c)) << c;
            EXPECT_EQ(lidos[205], "P\xC3O FRANC\xCAS             14,90 1");
            EXPECT_EQ(ArquivosDados::produtoGetValor(lidos[205]), "14,90");
            EXPECT_EQ(ArquivosDados::produtoGetPesar(lidos[205]), "1");
            EXPECT_EQ(lidos[-4321], "SUPERVIS\xC3O");
        }
    }
    EXPECT_TRUE(janela_.anexos.empty());
}

TEST_F(ArquivosTest, CodificacaoDecididaPorArquivoACadaBusca) {
    const struct {
        const char* nome;
        std::string arquivo;
        std::int16_t codigo;
        std::string esperado;
    } casos[] = {
        // Valid UTF-8 with a multi-byte sequence: read by character.
        {"acento na chave conta um caractere",
         "\xC3\x89"
         "0001X P\xC3\x83O\r\n",
         0, "P\xC3O"},
        {"acento antes da coluna 7", "00001\xC3\x89P\xC3\x83O\r\n", 1, "P\xC3O"},
        {"caractere fora do Windows-1252", "00001 CAF\xE2\x98\x95 \xF0\x9F\x8D\x9E\r\n", 1,
         "CAF? ?"},
        {"euro e aspas tipograficas", "00001 \xE2\x82\xAC \xE2\x80\x9CX\xE2\x80\x9D\r\n", 1,
         "\x80 \x93X\x94"},
        {"controle C1 vira ?",
         "00001 A\xC2\x85"
         "B\xC3\x89\r\n",
         1, "A?B\xC9"},
        {"BOM sem mais nada",
         "\xEF\xBB\xBF"
         "00001 UM\r\n",
         1, "UM"},
        // Anything else: Windows-1252, byte for byte.
        {"ASCII", "00001 ARROZ\r\n", 1, "ARROZ"},
        {"Windows-1252 com acentos", "00001 P\xC3O\r\n", 1, "P\xC3O"},
        {"UTF-8 e um byte fora dele", "00001 P\xC3\x83O\r\n00002 A\xC7O\r\n", 1, "P\xC3\x83O"},
        {"sequencia cortada no fim", "00001 P\xC3\x83O\r\n00002 \xC3", 1, "P\xC3\x83O"},
        {"forma longa demais", "00001 P\xC3\x83O \xC0\xAF\r\n", 1, "P\xC3\x83O \xC0\xAF"},
        {"surrogate", "00001 P\xC3\x83O \xED\xA0\x80\r\n", 1, "P\xC3\x83O \xED\xA0\x80"},
        {"acima de U+10FFFF", "00001 P\xC3\x83O \xF4\x90\x80\x80\r\n", 1,
         "P\xC3\x83O \xF4\x90\x80\x80"},
        {"BOM e Windows-1252",
         "\xEF\xBB\xBF"
         "00001 P\xC3O\r\n",
         1, "P\xC3O"},
    };
    for (const auto& c : casos) {
        escreve("produto.txt", c.arquivo);
        for (std::size_t b : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
            SCOPED_TRACE(std::string(c.nome) + ", buffer " + std::to_string(b));
            ArquivosDados dados(dir_, janela_);
            if (b) dados.defineTamanhoBuffer(b);
            EXPECT_EQ(dados.produtoGet(c.codigo), c.esperado);
        }
    }
    // The same host reads a file saved anew in the other encoding.
    ArquivosDados dados(dir_, janela_);
    escreve("produto.txt", "00001 P\xC3\x83O\r\n");
    EXPECT_EQ(dados.produtoGet(1), "P\xC3O");
    escreve("produto.txt", "00001 P\xC3O\r\n");
    EXPECT_EQ(dados.produtoGet(1), "P\xC3O");
    EXPECT_TRUE(janela_.anexos.empty());
}

/// Product line of code 1 with `descricao` (bytes) and `preco` in their columns.
std::string linhaProduto(const std::string& descricao, const std::string& preco) {
    std::string linha = "00001 " + descricao;
    linha.resize(26, ' ');
    linha += ' ' + std::string(8 - preco.size(), ' ') + preco + " 0";
    return linha;
}

TEST_F(ArquivosTest, ControlesDoArquivoViramInterrogacao) {
    // No control byte of a file reaches a terminal, a printer or the log as a
    // control; every printable Windows-1252 byte stays as it is.
    const struct {
        const char* nome;
        std::string linha;
        std::string descricao;
        std::string valor;
    } casos[] = {
        {"ESC [4i e ESC [2J", linhaProduto("A\x1b[4i\x1b[2JB", "9,90"), "A?[4i?[2JB", "9,90"},
        {"NUL BEL DEL", linhaProduto(std::string("A\0B\aC\x7F", 6), "1,00"), "A?B?C?", "1,00"},
        {"controle no preco",
         linhaProduto("ARROZ",
                      "\x1b"
                      "9,90"),
         "ARROZ", "?9,90"},
        {"bytes altos ficam", linhaProduto("\xFF\x80\x9B\xA0\xE9", "1,00"), "\xFF\x80\x9B\xA0\xE9",
         "1,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        escreve("produto.txt", c.linha + "\r\n");
        ArquivosDados dados(dir_, janela_);
        const std::string registro = dados.produtoGet(1);
        EXPECT_EQ(ArquivosDados::produtoGetDescricao(registro), c.descricao);
        EXPECT_EQ(ArquivosDados::produtoGetValor(registro), c.valor);
    }
    escreve("usuario.txt", std::string("00001 CAIXA\x1b[2J\0UM\r\n", 19));
    ArquivosDados dados(dir_, janela_);
    EXPECT_EQ(dados.operadorGet(1), "CAIXA?[2J?UM");
}

TEST_F(ArquivosTest, ErrosDeArquivoLimitadosPorMinuto) {
    // A lookup of a missing file fails as often as it is asked: the first
    // three entries of each file are logged, then one a minute, each in the
    // same form; a file quiet for a minute starts afresh.
    ArquivosDados dados(dir_, janela_);
    const std::string entradaProduto = "\r\nERRO\r\nArquivo: " + dir_.string() +
                                       "/produto.txt\r\nDescri\xE7\xE3o: o arquivo n\xE3o foi "
                                       "encontrado: ele deve ficar na pasta " +
                                       dir_.string();
    const std::string entradaUsuario = "\r\nERRO\r\nArquivo: " + dir_.string() +
                                       "/usuario.txt\r\nDescri\xE7\xE3o: o arquivo n\xE3o foi "
                                       "encontrado: ele deve ficar na pasta " +
                                       dir_.string();
    auto conta = [&](const std::string& entrada) {
        std::size_t n = 0;
        for (const auto& a : janela_.anexos) {
            EXPECT_TRUE(a == entradaProduto || a == entradaUsuario) << a;
            n += a == entrada;
        }
        return n;
    };
    for (int i = 0; i < 1000; ++i) dados.produtoGet(1);
    EXPECT_EQ(conta(entradaProduto), 3u);
    dados.operadorGet(1);  // the other file has its own count
    EXPECT_EQ(conta(entradaUsuario), 1u);
    for (int t = 0; t < 59; ++t) {
        dados.tique();
        dados.produtoGet(1);
    }
    EXPECT_EQ(conta(entradaProduto), 3u);
    dados.tique();  // a minute after the last entry
    for (int i = 0; i < 100; ++i) dados.produtoGet(1);
    EXPECT_EQ(conta(entradaProduto), 4u);
    EXPECT_TRUE(dados.leituraFalhou());
    // Twenty seconds of a flood at every tick add nothing more.
    for (int t = 0; t < 20; ++t) {
        dados.tique();
        for (int i = 0; i < 1000; ++i) dados.produtoGet(1);
    }
    EXPECT_EQ(conta(entradaProduto), 4u);
    // Held-back entries keep the file at one a minute; after a minute with
    // nothing held back it starts afresh with its three.
    for (int t = 0; t < 121; ++t) dados.tique();
    dados.produtoGet(1);
    EXPECT_EQ(conta(entradaProduto), 5u);
    for (int t = 0; t < 60; ++t) dados.tique();
    for (int i = 0; i < 10; ++i) dados.produtoGet(1);
    EXPECT_EQ(conta(entradaProduto), 8u);
}

TEST_F(ArquivosTest, ArquivoAusentePeloAtalhoNomeiaOArquivoEditado) {
    // An installed host links its folder's files to /etc/pdvhost; the entry
    // names the file the link points to, missing as it is, and its folder.
    const fs::path etc = dir_ / "etc" / "pdvhost";
    fs::create_directories(etc);
    const fs::path programa = dir_ / "lib";
    fs::create_directories(programa);
    fs::create_symlink("../etc/pdvhost/usuario.txt", programa / "usuario.txt");
    ArquivosDados dados(programa, janela_);
    EXPECT_EQ(dados.operadorGet(1), "");
    ASSERT_EQ(janela_.anexos.size(), 1u);
    EXPECT_EQ(janela_.anexos[0], "\r\nERRO\r\nArquivo: " + etc.string() +
                                     "/usuario.txt\r\nDescri\xE7\xE3o: o arquivo n\xE3o foi "
                                     "encontrado: ele deve ficar na pasta " +
                                     etc.string());
}

TEST_F(ArquivosTest, UmByteForaDoUtf8EmQualquerLinhaDecide) {
    // Lines of one length, read by the check of each line end where the line
    // before had it, every one with a letter in UTF-8; one line breaks UTF-8
    // (a Windows-1252 letter, a sequence cut by the line end, a lead byte at
    // the end of a line), anywhere in the file and across the reads' blocks:
    // the whole file is then Windows-1252, and the record shows its bytes.
    auto linha = [](int codigo, const std::string& meio) {
        char chave[8];
        std::snprintf(chave, sizeof chave, "%05d ", codigo);
        return chave + std::string("P\xC3\x83O ") + meio + " 1,00 0\r\n";
    };
    const struct {
        const char* nome;
        std::string meio;  // 4 bytes
        bool utf8;
    } quebras[] = {
        {"UTF-8 valido", "\xC3\x89XY", true},
        {"letra Windows-1252", "\xC9XYZ", false},
        {"sequencia sem continuacao", "XYZ\xC3", false},
        {"continuacao sozinha", "XY\x89Z", false},
    };
    for (const auto& q : quebras) {
        for (const int onde : {0, 57, 199}) {
            std::string arquivo;
            for (int i = 0; i < 200; ++i) arquivo += linha(i, i == onde ? q.meio : "ABCD");
            escreve("produto.txt", arquivo);
            for (std::size_t b : {std::size_t{0}, std::size_t{64}, std::size_t{100}}) {
                SCOPED_TRACE(std::string(q.nome) + ", line " + std::to_string(onde) + ", buffer " +
                             std::to_string(b));
                ArquivosDados dados(dir_, janela_);
                if (b) dados.defineTamanhoBuffer(b);
                EXPECT_EQ(dados.produtoGet(100),
                          q.utf8 ? "P\xC3O ABCD 1,00 0" : "P\xC3\x83O ABCD 1,00 0");
            }
        }
    }
    EXPECT_TRUE(janela_.anexos.empty());
}

}  // namespace
