// pdvdados as a shop or a script runs it: small files in a folder of their
// own, the program's exit status, what it prints and the bytes it writes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Runs the real pdvdados executable as a child process and judges it by exit status, captured
// stdout and stderr, and the exact bytes of the files it leaves. Each test gets its own temporary
// folder, which the fixture creates, uses as the child's working directory and deletes afterwards.
// Tests write input files, start the program and read the results back, all in binary, so accents
// in Windows-1252 and CR LF line ends are compared byte for byte.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// What one run left behind. The status stays -1 when the program could not be started or did not
// exit normally, for instance when a signal killed it, so it can't be confused with a real exit
// status.
struct Saida {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that can't be opened reads as an empty string, so a comparison with expected bytes also
// fails when the file is missing. Binary mode keeps CR LF intact on every platform.
std::string le(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// child process can read it. The parent folder must exist already, and an earlier file is replaced
// whole.
void escreve(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

class Pdvdados : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and modelo then
        // holds the folder's real name. If it fails, the assertion leaves SetUp with dir_ still
        // empty and the test body is not run.
        std::string modelo = (fs::temp_directory_path() / "pdvdados_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(modelo.data()), nullptr);
        dir_ = modelo;
    }
    void TearDown() override {
        // The error_code overload does not throw for filesystem errors, so a failed cleanup
        // doesn't turn into a test failure.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    /// Runs pdvdados with `args` in the test's folder, to its end.
    Saida roda(std::vector<std::string> args) {
        // PDVDADOS becomes argv[0] and also the path to execute. posix_spawn does no PATH search,
        // and the child changes folder before it executes, so a relative path would be looked up
        // inside the test's folder.
        args.insert(args.begin(), PDVDADOS);
        std::vector<char*> argv;
        // The pointers in argv refer to the strings in args, so args must not change from here
        // until the spawn. The extra slot is for the null pointer that has to end the list.
        argv.reserve(args.size() + 1);
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The output goes to files instead of pipes, so the child can't block on a full pipe while
        // the parent waits for it.
        const fs::path out = dir_ / ".out";
        const fs::path err = dir_ / ".err";
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        posix_spawn_file_actions_addopen(&acoes, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&acoes, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // File actions run in the order they were added. The two output files are opened first
        // through paths under dir_, then the child moves there, which lets tests pass names such
        // as "lista.csv" relative to the folder.
        posix_spawn_file_actions_addchdir_np(&acoes, dir_.c_str());
        pid_t pid = 0;
        Saida s;
        if (posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ) == 0) {
            int w = 0;
            if (waitpid(pid, &w, 0) == pid && WIFEXITED(w)) s.status = WEXITSTATUS(w);
        }
        posix_spawn_file_actions_destroy(&acoes);
        s.out = le(out);
        s.err = le(err);
        // Both captures go away before returning, because CadaRecusaComALinhaENadaEscrito counts
        // everything in the folder, hidden names included.
        fs::remove(out);
        fs::remove(err);
        return s;
    }

    fs::path dir_;
};

// The samples, as the host's folder has them (Windows-1252, CR LF).
const std::string kProdutos =
    "00001 ARROZ TIPO 1 5KG        22,90 0\r\n"
    "00002 QUEIJO PRATO            39,90 1\r\n"
    "00101 LEITE INTEGRAL 1L        4,79 0\r\n"
    "00103 CAF\xC9 TORRADO 500G       18,50 0\r\n"
    "00205 P\xC3O FRANC\xCAS             14,90 1\r\n"
    "00210 MA\xC7\xC3 GALA                9,98 1\r\n"
    "00300 A\xC7\xDA"
    "CAR CRISTAL 1KG       4,59 0\r\n";
// A user row is the code padded to five digits, a space and the name, with no padding after it. A
// product row has fixed columns: code in 1 to 5, description in 7 to 26, price right-aligned in 28
// to 35 and the weighed flag in 37.
const std::string kUsuarios =
    "00001 CAIXA UM\r\n01234 CAIXA DOIS\r\n04321 SUPERVIS\xC3O\r\n09999 GER\xCANCIA\r\n";

// Four spellings of the same two products must give the same Windows-1252 bytes. In the UTF-8
// cases, for example, C3 87 has to come out as the single byte C7. The cases also vary the
// separator, the line end, the word for yes and whether the last row ends in a line break.
TEST_F(Pdvdados, ImportaAcentosNasDuasCodificacoes) {
    const std::string esperado =
        "00205 P\xC3O FRANC\xCAS             14,90 1\r\n"
        "00210 MA\xC7\xC3 GALA                9,98 1\r\n";
    const struct {
        const char* nome;
        std::string csv;
    } casos[] = {
        {"UTF-8",
         "205;P\xC3\x83O FRANC\xC3\x8AS;14,90;sim\r\n210;MA\xC3\x87\xC3\x83 GALA;9,98;1\r\n"},
        {"UTF-8 com BOM e LF",
         "\xEF\xBB\xBF"
         "205;P\xC3\x83O FRANC\xC3\x8AS;14,90;S\n210;MA\xC3\x87\xC3\x83 GALA;9,98;yes\n"},
        {"Windows-1252", "205;P\xC3O FRANC\xCAS;14,90;1\r\n210;MA\xC7\xC3 GALA;9,98;SIM\r\n"},
        {"virgulas e aspas",
         "205,\"P\xC3O FRANC\xCAS\",\"14,90\",1\r\n210,MA\xC7\xC3 GALA,\"9,98\",1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Without this, the file from the previous case could satisfy the comparison even if the
        // current import wrote nothing.
        fs::remove(dir_ / "produto.txt");
        escreve(dir_ / "lista.csv", c.csv);
        const Saida s = roda({"import", "lista.csv", "produto.txt"});
        EXPECT_EQ(s.status, 0) << s.err;
        EXPECT_EQ(s.err, "");
        EXPECT_EQ(le(dir_ / "produto.txt"), esperado);
    }
}

TEST_F(Pdvdados, CabecalhoAspasEPontoEVirgula) {
    // The literal is cut after \xB3 because a hex escape takes in every hex digit that follows,
    // and the "d" of "digo" would become part of it. Other accented strings here are cut for the
    // same reason.
    escreve(dir_ / "lista.csv",
            "C\xC3\xB3"
            "digo;Descri\xC3\xA7\xC3\xA3o;Pre\xC3\xA7o;Pesado\r\n"
            "1;\"ARROZ; TIPO \"\"1\"\"\";22,90;n\xC3\xA3o\r\n"
            "2;  QUEIJO PRATO  ;39,90;\r\n"
            ";;;\r\n");
    const Saida s = roda({"import", "lista.csv", "produto.txt"});
    EXPECT_EQ(s.status, 0) << s.err;
    // The accented header and the row of bare separators produce no output. Doubled quotes become
    // one, a quoted semicolon stays in the text, outer spaces are dropped, and an empty weighed
    // field counts as 0.
    EXPECT_EQ(le(dir_ / "produto.txt"),
              "00001 ARROZ; TIPO \"1\"         22,90 0\r\n"
              "00002 QUEIJO PRATO            39,90 0\r\n");

    // The same command with another target name writes the user layout: two columns, with 1234
    // padded to 01234.
    escreve(dir_ / "lista.csv", "codigo;nome\r\n1;CAIXA UM\r\n1234;\"CAIXA; DOIS\"\r\n");
    const Saida u = roda({"import", "lista.csv", "usuario.txt"});
    EXPECT_EQ(u.status, 0) << u.err;
    EXPECT_EQ(le(dir_ / "usuario.txt"), "00001 CAIXA UM\r\n01234 CAIXA; DOIS\r\n");
}

TEST_F(Pdvdados, CadaRecusaComALinhaENadaEscrito) {
    // A header and one good product fill rows 1 and 2, so the row under test is always row 3. Code
    // 1 on row 2 is also what "00001" collides with: codes are compared as numbers, not as text.
    const std::string ok = "codigo;descricao;preco;pesado\r\n1;ARROZ;22,90;0\r\n";
    const struct {
        const char* nome;
        std::string linha;  // row 3
        std::string erro;
    } casos[] = {
        {"descricao longa", "2;ABCDEFGHIJKLMNOPQRSTU;1,00;0",
         "a descri\xC3\xA7\xC3\xA3o tem 21 caracteres: cabem 20"},
        {"preco longo", "2;X;123456789;0", "o pre\xC3\xA7o tem 9 caracteres: cabem 8"},
        {"preco sem algarismo", "2;X;abc;0", "o pre\xC3\xA7o \"abc\" n\xC3\xA3o tem algarismo"},
        {"codigo acima de 9999", "10000;X;1,00;0",
         "o c\xC3\xB3"
         "digo \"10000\" n\xC3\xA3o \xC3\xA9 um n\xC3\xBAmero inteiro de 0 a 9999"},
        {"codigo negativo", "-1;X;1,00;0",
         "o c\xC3\xB3"
         "digo \"-1\" n\xC3\xA3o \xC3\xA9 um n\xC3\xBAmero inteiro de 0 a 9999"},
        {"codigo com letras", "A1;X;1,00;0",
         "o c\xC3\xB3"
         "digo \"A1\" n\xC3\xA3o \xC3\xA9 um n\xC3\xBAmero inteiro de 0 a 9999"},
        {"codigo repetido", "00001;FEIJAO;8,49;0",
         "o c\xC3\xB3"
         "digo 1 j\xC3\xA1 est\xC3\xA1 na linha 2"},
        {"caractere fora do Windows-1252", "2;CAF\xE2\x98\x95;1,00;0",
         "o campo descri\xC3\xA7\xC3\xA3o tem um caractere que o Windows-1252 n\xC3\xA3o tem"},
        {"falta o preco", "2;X", "falta o campo pre\xC3\xA7o"},
        {"descricao vazia", "2;;1,00;0", "o campo descri\xC3\xA7\xC3\xA3o est\xC3\xA1 vazio"},
        {"pesado desconhecido", "2;X;1,00;talvez",
         "pesado \"talvez\": use 1 ou 0, sim ou n\xC3\xA3o"},
        {"controle", "2;\"A\x1b[4iB\";1,00;0",
         "o campo descri\xC3\xA7\xC3\xA3o tem um caractere de controle (c\xC3\xB3"
         "digo 27)"},
        {"coluna a mais", "2;X;1,00;0;EXTRA",
         "a coluna 5 sobra: s\xC3\xB3 h\xC3\xA1 4 (c\xC3\xB3"
         "digo, descri\xC3\xA7\xC3\xA3o, pre\xC3\xA7o "
         "e pesado)"},
    };
    // Each refusal runs once with no target and once over an existing one, as the program must
    // neither create a file nor touch the one already there.
    for (const bool existe : {false, true}) {
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (existe ? ", over a file" : ""));
            fs::remove(dir_ / "produto.txt");
            if (existe) escreve(dir_ / "produto.txt", kProdutos);
            // A valid row follows the bad one, so this also shows that good rows around an error
            // are not written on their own.
            escreve(dir_ / "ruim.csv", ok + c.linha + "\r\n4;FIM;1,00;0\r\n");
            const Saida s = roda({"import", "ruim.csv", "produto.txt"});
            EXPECT_EQ(s.status, 1);
            EXPECT_EQ(s.err, "ruim.csv:3: " + c.erro + "\npdvdados: produto.txt not written\n");
            EXPECT_EQ(fs::exists(dir_ / "produto.txt"), existe);
            if (existe) {
                EXPECT_EQ(le(dir_ / "produto.txt"), kProdutos);
            }
            EXPECT_FALSE(fs::exists(dir_ / "produto.txt.anterior"));
            std::vector<std::string> sobra;
            for (const auto& e : fs::directory_iterator(dir_)) sobra.push_back(e.path().filename());
            // ruim.csv is expected in both rounds, and produto.txt is the second entry when it
            // existed beforehand. A leftover temporary file would raise the count.
            EXPECT_EQ(sobra.size(), existe ? 2u : 1u);  // nothing left half written
        }
    }
    // The quote never closes, so the line break and everything after it belong to the field, and
    // the message names row 1. Only that part of stderr is checked.
    escreve(dir_ / "ruim.csv", "1;\"ARROZ;22,90;0\r\n");
    const Saida s = roda({"import", "ruim.csv", "usuario.txt"});
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.err.find("ruim.csv:linha 1: aspas que n\xC3\xA3o fecham"), std::string::npos)
        << s.err;
}

// Export gives UTF-8 CSV on stdout, which is saved as a spreadsheet file and imported over the
// original. Padding, code width and accents must all survive the trip in both layouts.
TEST_F(Pdvdados, ExportaEImportaDaOsMesmosBytes) {
    for (const auto& [nome, bytes] : {std::pair<const char*, std::string>{"produto.txt", kProdutos},
                                      {"usuario.txt", kUsuarios}}) {
        SCOPED_TRACE(nome);
        fs::create_directories(dir_ / "loja");
        escreve(dir_ / "loja" / nome, bytes);
        const Saida e = roda({"export", "loja/" + std::string(nome)});
        EXPECT_EQ(e.status, 0) << e.err;
        escreve(dir_ / "planilha.csv", e.out);
        const Saida i = roda({"import", "planilha.csv", "loja/" + std::string(nome)});
        EXPECT_EQ(i.status, 0) << i.err;
        // Equal bytes alone would also be seen if the import had left the file untouched, so the
        // .anterior copy checked next is what shows that a replacement took place.
        EXPECT_EQ(le(dir_ / "loja" / nome), bytes);
        // The earlier file is kept beside it.
        EXPECT_EQ(le(dir_ / "loja" / (std::string(nome) + ".anterior")), bytes);
    }
    const Saida e = roda({"export", "loja/produto.txt"});
    EXPECT_TRUE(e.out.starts_with(
        "codigo;descricao;preco;pesado\r\n00001;ARROZ TIPO 1 5KG;22,90;0\r\n00002;"))
        << e.out;
    EXPECT_NE(e.out.find("00205;P\xC3\x83O FRANC\xC3\x8AS;14,90;1\r\n"), std::string::npos);
}

// The relative link resolves from lib to etc/usuario.txt. The import has to replace that real file
// and keep its 0640 mode, put the .anterior copy beside it in etc, and leave the link a link. Its
// CSV has no header, so the first row must be taken as data.
TEST_F(Pdvdados, ImportaPeloAtalhoTrocaOArquivoEMantemOAtalho) {
    fs::create_directories(dir_ / "etc");
    fs::create_directories(dir_ / "lib");
    escreve(dir_ / "etc" / "usuario.txt", kUsuarios);
    fs::permissions(dir_ / "etc" / "usuario.txt", fs::perms(0640));
    fs::create_symlink("../etc/usuario.txt", dir_ / "lib" / "usuario.txt");
    escreve(dir_ / "lista.csv", "7;CAIXA SETE\r\n");
    const Saida s = roda({"import", "lista.csv", "lib/usuario.txt"});
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / "lib" / "usuario.txt"));
    EXPECT_EQ(le(dir_ / "etc" / "usuario.txt"), "00007 CAIXA SETE\r\n");
    EXPECT_EQ(le(dir_ / "etc" / "usuario.txt.anterior"), kUsuarios);
    EXPECT_EQ(fs::status(dir_ / "etc" / "usuario.txt").permissions(), fs::perms(0640));
}

TEST_F(Pdvdados, VerificaComSaidaParaScripts) {
    fs::create_directories(dir_ / "loja");
    escreve(dir_ / "loja" / "usuario.txt", kUsuarios);
    escreve(dir_ / "loja" / "produto.txt", kProdutos);
    Saida s = roda({"check", "loja"});
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.out, "");

    escreve(dir_ / "loja" / "produto.txt", kProdutos + "00002 QUEIJO MINAS            45,00 S\r\n");
    s = roda({"check", "loja"});
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.out,
              "loja/produto.txt:8: o c\xC3\xB3"
              "digo 2 j\xC3\xA1 est\xC3\xA1 na linha 2: vale esta linha, a \xC3\xBAltima\n"
              "loja/produto.txt:8: a coluna 37 tem \"S\": s\xC3\xB3 1 (pesado na balan\xC3\xA7"
              "a), 0 ou espa\xC3\xA7o; o produto \xC3\xA9 vendido por quantidade digitada\n");

    // The bad product row is still there, which alone gave status 1. The missing user file raises
    // it to 2 and is reported first, yet the product findings are still printed.
    fs::remove(dir_ / "loja" / "usuario.txt");
    s = roda({"check", "loja"});
    EXPECT_EQ(s.status, 2);
    EXPECT_TRUE(s.out.starts_with(
        "loja/usuario.txt: o arquivo n\xC3\xA3o foi encontrado: ele deve ficar na pasta loja\n"
        "loja/produto.txt:8: "))
        << s.out;

    // Bad usage also exits with 2, but its message goes to stderr. The cases are no command, an
    // extra folder, a missing target, a target name that is neither of the two layouts, a missing
    // export file and an unknown command.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"check", "a", "b"},
                                               {"import", "x.csv"},
                                               {"import", "x.csv", "lista.txt"},
                                               {"export"},
                                               {"conserta"}}) {
        s = roda(args);
        EXPECT_EQ(s.status, 2);
        EXPECT_NE(s.err.find("(see --help)"), std::string::npos) << s.err;
    }
    s = roda({"--help"});
    EXPECT_EQ(s.status, 0);
    EXPECT_TRUE(s.out.starts_with("usage: pdvdados check [DIR]\n")) << s.out;
}

}  // namespace
