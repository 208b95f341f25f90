// Transcripts of the sale dialogue, the scale wait and the sale record, run
// through the connection server's entry points and the timer's tick.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/transcricao.h"

namespace {

using namespace std::string_literals;
using transcricao::confere;
using transcricao::Host;
using transcricao::Passo;
using transcricao::quadrosImpressos;
using transcricao::registroLog;

// Covers one piece sale and one weighed sale with each key arriving on its own. Operator digits
// are echoed as "*", product and quantity digits as themselves.
TEST(Dialogo, VendaPassoAPasso) {
    Host h;
    ASSERT_EQ(h.conecta("127.0.0.2"), 1);
    // tomaEnviados hands over the sends so far and removes them, so the next check sees only new
    // ones.
    EXPECT_EQ(h.sockets.tomaEnviados(1), (std::vector<std::string>{"\x1b[H\x1b[J", "OPERADOR: "}));
    EXPECT_EQ(h.janela.conectados, std::vector<std::string>{"127.0.0.2 - 1"});

    // Each step gives the bytes received, the sends they must cause and, where there is one, the
    // log entry. The fourth operator digit ends that field without Enter. Product 205 is sold by
    // weight, so it goes to the scale wait instead of "QTD:"; of the answer 01234 the first
    // character is skipped and 1234 is recorded as 1.234.
    confere(h, 1,
            {
                {"1", {"*"}},
                {"2", {"*"}},
                {"3", {"*"}},
                {"4", {"*", "\x1b[H\x1b[J", "PRODUTO: "}},
                {"1", {"1"}},
                {"0", {"0"}},
                {"1", {"1"}},
                {"\r", {"\x1b[02;01H", "QTD:"}},
                {"3", {"3"}},
                {"\r",
                 {"\x1b[H\x1b[J", "VENDA FINALIZADA"},
                 {registroLog("ARROZ TIPO 1 5KG", "22,90", "3")}},
                // The next key only brings the product prompt up.
                {"\r", {"\x1b[H\x1b[J", "PRODUTO: "}},
                {"2", {"2"}},
                {"0", {"0"}},
                {"5", {"5"}},
                {"\r", {"\x1b[H\x1b[J", "AGUARDANDO PESO...", "\x1b[?24h\x1b[5i\x05\x1b[4i"}},
                {"01234\x03",
                 {"\x1b[H\x1b[J", "VENDA FINALIZADA"},
                 {registroLog("QUEIJO PRATO", "39,90", "1.234")}},
            });
    // A zero countdown means that no wait is running, so later ticks ask the scale for nothing.
    EXPECT_EQ(h.terminal(1).espera, 0);
}

// The keys of the step-by-step sale arrive in one receive, and the outcome differs: 205, typed as
// the next product, lands in the quantity field, so 205 of product 01 are sold instead of 3 of
// product 101.
TEST(Dialogo, MesmasTeclasNumBlocoPerdemOCaractereAposCadaCampo) {
    Host h;
    h.conecta("127.0.0.2");
    h.sockets.tomaEnviados(1);
    // The "1" after the operator code runs the product prompt, so the product
    // code is "01"; the "3" runs the quantity prompt, so the first Enter finds
    // the quantity empty and the next one brings "QTD:" back.
    confere(h, 1,
            {
                {"1234101\r3\r\r205\r",
                 {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: ", "0", "1", "\x1b[02;01H",
                  "QTD:", "\x1b[02;01H", "\x1b[K", "\x1b[02;01H", "QTD:", "2", "0", "5",
                  "\x1b[H\x1b[J", "VENDA FINALIZADA"},
                 {registroLog("FEIJAO CARIOCA 1KG", "7,59", "205")}},
            });
}

struct CasoDialogo {
    const char* nome;
    bool logado;  // starts at the product prompt, else at the operator prompt
    std::vector<Passo> passos;
};

TEST(Dialogo, CasosDeBorda) {
    const std::vector<std::string> naoEncontrado = {"\x1b[H\x1b[J", "OPERADOR", "\x1b[02;01H",
                                                    "NAO ENCONTRADO"};
    // Takes the first list by value and appends to that copy, so naoEncontrado can be reused by
    // several cases.
    auto com = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Two groups of cases are easy to misread. After the short code "99" two places of the field
    // are still free, so "1" and "2" fill it and bring the prompt back with no second "NAO
    // ENCONTRADO". A product code is read as the number at its start, so "1/2" finds product 1 and
    // "/5" finds product 0, whereas a quantity is not converted and "1/2" reaches the log as
    // typed.
    const CasoDialogo casos[] = {
        {"operator not found, then Enter",
         false,
         {{"9999", com({"*", "*", "*", "*"}, naoEncontrado)},
          {"\r", {"\x1b[H\x1b[J", "OPERADOR: "}}}},
        {"after a four-digit code that is not found a digit does nothing",
         false,
         {{"9999", com({"*", "*", "*", "*"}, naoEncontrado)},
          {"5", {}},
          {"\r", {"\x1b[H\x1b[J", "OPERADOR: "}}}},
        {"after a short code that is not found digits fill the old field",
         false,
         {{"99\r", com({"*", "*"}, naoEncontrado)},
          {"1", {"*"}},
          {"2", {"*", "\x1b[H\x1b[J", "OPERADOR: "}}}},
        {"Enter on an empty operator field", false, {{"\r", {"\x1b[H\x1b[J", "OPERADOR: "}}}},
        {"ESC on an empty operator field", false, {{"\x1b", {"\x1b[H\x1b[J", "OPERADOR: "}}}},
        {"operator code with leading zeros",
         false,
         {{"0012", {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "}}}},
        {"operator code ended with Enter",
         false,
         {{"12\r", {"*", "*", "\x1b[H\x1b[J", "PRODUTO: "}}}},
        {"ESC on an empty product field goes back to the operator",
         true,
         {{"\x1b", {"\x1b[H\x1b[J", "OPERADOR: "}}}},
        {"Enter on an empty product field goes back to the operator",
         true,
         {{"\r", {"\x1b[H\x1b[J", "OPERADOR: "}}}},
        {"product not found shows the product prompt again",
         true,
         {{"999\r", {"9", "9", "9", "\x1b[H\x1b[J", "PRODUTO: "}}}},
        {"1/2 looks product 1 up",
         true,
         {{"1/2\r", {"1", "/", "2", "\x1b[02;01H", "QTD:"}},
          {"1\r",
           {"1", "\x1b[H\x1b[J", "VENDA FINALIZADA"},
           {registroLog("FEIJAO CARIOCA 1KG", "7,59", "1")}}}},
        {"/5 looks product 0 up",
         true,
         {{"/5\r", {"/", "5", "\x1b[02;01H", "QTD:"}},
          {"1\r",
           {"1", "\x1b[H\x1b[J", "VENDA FINALIZADA"},
           {registroLog("PRODUTO ZERO", "1,00", "1")}}}},
        {"empty or abandoned quantity erases row 2 and asks again",
         true,
         {{"101\r", {"1", "0", "1", "\x1b[02;01H", "QTD:"}},
          {"\r", {"\x1b[02;01H", "\x1b[K", "\x1b[02;01H", "QTD:"}},
          {"\x1b", {"\x1b[02;01H", "\x1b[K", "\x1b[02;01H", "QTD:"}},
          {"2\r",
           {"2", "\x1b[H\x1b[J", "VENDA FINALIZADA"},
           {registroLog("ARROZ TIPO 1 5KG", "22,90", "2")}}}},
        {"quantity 1/2 is kept as typed",
         true,
         {{"101\r", {"1", "0", "1", "\x1b[02;01H", "QTD:"}},
          {"1/2\r",
           {"1", "/", "2", "\x1b[H\x1b[J", "VENDA FINALIZADA"},
           {registroLog("ARROZ TIPO 1 5KG", "22,90", "1/2")}}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new host for each case, because fields and dialogue state carry over from one step to
        // the next.
        Host h;
        const int n = c.logado ? h.logado("127.0.0.2") : h.conecta("127.0.0.2");
        // Drops the prompts sent while connecting or logging in, which are not part of the case.
        h.sockets.tomaEnviados(n);
        confere(h, n, c.passos);
    }
}

struct CasoPeso {
    const char* nome;
    std::string resposta;  // the scale's answer, as the terminal relays it
    std::string ponto;     // the weight text with "." as thousands separator
    std::string virgula;   // and with ","
};

TEST(Dialogo, TextoDoPesoSegueOSeparadorDeMilhar) {
    // The weight is the number in characters 2 to 6, written with at least four digits and a
    // separator before the last three: "00150" gives 0150, so 0.150. STX is dropped before
    // counting, so the 0 after it is the skipped character. For "01.234" the slice is "1.234":
    // 1234 where the point groups thousands, but 1 after the fraction is lost where it is the
    // decimal sign. ESC alone records a zero weight, unlike ETX or CR alone, which repeat the
    // wait.
    const CasoPeso casos[] = {
        {"five digits", "01234\x03", "1.234", "1,234"},
        {"leading zero after the skipped one", "00150\x03", "0.150", "0,150"},
        {"small weight", "00007\x03", "0.007", "0,007"},
        {"six characters: only 2 to 6 count", "123456\x03", "23.456", "23,456"},
        {"long answer", "9012345678\x03", "1.234", "1,234"},
        {"STX is not the skipped character",
         "\x02"
         "01234\x03",
         "1.234", "1,234"},
        {"ESC while waiting: empty slice", "\x1b", "0.000", "0,000"},
        {"a real zero", "00000\x03", "0.000", "0,000"},
        {"blanks around the number", "0  12 \x03", "0.012", "0,012"},
        {"a sign", "0-0012\x03", "-0.012", "-0,012"},
        {"the point: a thousands separator or the decimal one", "01.234\x03", "1.234", "0,001"},
        {"the rest of a long answer is dropped", "012345" + std::string(100000, '\xff') + "\x03",
         "12.345", "12,345"},
        {"CR ends the answer too", "01234\r", "1.234", "1,234"},
    };
    const struct {
        Regional regional;
        // A pointer to member pairs each regional setting, thousands separator first, with the
        // column of texts expected under it.
        std::string CasoPeso::* esperado;
    } regionais[] = {{{".", ","}, &CasoPeso::ponto}, {{",", "."}, &CasoPeso::virgula}};

    for (const auto& r : regionais) {
        Host h(r.regional);
        h.logado("127.0.0.2");
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + ", thousands separator " +
                         r.regional.separadorMilhar);
            h.aguardaPeso(1);
            h.sockets.tomaEnviados(1);
            // One host serves all cases of a setting, so the closing Enter is needed: it brings
            // back the product prompt from which the next aguardaPeso starts.
            confere(h, 1,
                    {{c.resposta,
                      {"\x1b[H\x1b[J", "VENDA FINALIZADA"},
                      {registroLog("QUEIJO PRATO", "39,90", c.*r.esperado)}},
                     {"\r", {"\x1b[H\x1b[J", "PRODUTO: "}}});
            EXPECT_EQ(h.terminal(1).espera, 0);
        }
    }
}

TEST(Dialogo, RespostaVaziaRepeteAEspera) {
    for (const std::string vazia : {"\x03", "\r"}) {
        SCOPED_TRACE(vazia == "\r" ? "CR" : "ETX");
        Host h;
        h.logado("127.0.0.2");
        h.aguardaPeso(1);
        h.sockets.tomaEnviados(1);
        // Without this tick the countdown would still be at 4, and the check below could not tell
        // a restarted wait from an untouched one.
        h.tique();  // the countdown stands at 3 when the answer comes
        confere(h, 1,
                {{vazia, {"\x1b[H\x1b[J", "AGUARDANDO PESO...", "\x1b[?24h\x1b[5i\x05\x1b[4i"}}});
        EXPECT_EQ(h.terminal(1).espera, 4);
        // The repeated wait must still accept a proper answer.
        confere(h, 1,
                {{"01234\x03",
                  {"\x1b[H\x1b[J", "VENDA FINALIZADA"},
                  {registroLog("QUEIJO PRATO", "39,90", "1.234")}}});
    }
}

TEST(Dialogo, RespostaSemNumeroOndeSeLeOPesoEhComoAVazia) {
    // Characters 2 to 6 that are not wholly one number in the regional form
    // are no reading: the wait starts over with the bytes of an empty answer,
    // and nothing is sold.
    const struct {
        // With the first character skipped, "01 234" leaves "1 234", "012E" leaves "12E" and
        // "09E999" leaves a number too large for a double. Some literals are split in two because
        // a hex escape takes in all the hex digits that follow it: "\xf1" joined to "01234" would
        // be read as one escape.
        const char* nome;
        std::string resposta;
    } casos[] = {
        {"a telnet keep-alive (IAC NOP) before the digits",
         "\x02\xff\xf1"
         "01234\x03"},
        {"IAC NOP among the digits",
         "012\xff\xf1"
         "34\x03"},
        {"letters", "ABCDEF\x03"},
        {"one character: an empty slice", "7\x03"},
        {"one character and CR", "7\r"},
        {"a blank between digits", "01 234\x03"},
        {"a sign alone", "0+\x03"},
        {"a separator alone", "0.\x03"},
        {"an exponent without digits", "012E\x03"},
        {"a number no double holds", "09E999\x03"},
    };
    for (const Regional& r : {Regional{".", ","}, Regional{",", "."}}) {
        Host h(r);
        h.logado("127.0.0.2");
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + ", thousands separator " + r.separadorMilhar);
            h.aguardaPeso(1);
            h.sockets.tomaEnviados(1);
            h.tique();  // the countdown stands at 3 when the answer comes
            confere(h, 1,
                    {{c.resposta,
                      {"\x1b[H\x1b[J", "AGUARDANDO PESO...", "\x1b[?24h\x1b[5i\x05\x1b[4i"}}});
            EXPECT_EQ(h.terminal(1).espera, 4);
            // The rejected characters must be gone, or they would stand in front of the next
            // answer and shift its characters 2 to 6.
            EXPECT_EQ(h.terminal(1).campo, "");
            // The expected text uses the thousands separator of the setting under test.
            const std::string peso = r.separadorMilhar == "." ? "1.234" : "1,234";
            confere(h, 1,
                    {{"01234\x03",
                      {"\x1b[H\x1b[J", "VENDA FINALIZADA"},
                      {registroLog("QUEIJO PRATO", "39,90", peso)}},
                     {"\r", {"\x1b[H\x1b[J", "PRODUTO: "}}});
        }
    }
}

TEST(Dialogo, RespostaDaBalancaSemFimNaoCresce) {
    // A megabyte without ETX: only the first 16 characters are kept, nothing
    // is echoed, and the weight is still read from characters 2 to 6.
    Host h;
    h.logado("127.0.0.2");
    h.aguardaPeso(1);
    h.sockets.tomaEnviados(1);
    EXPECT_TRUE(h.recebe(1,
                         "\x02"
                         "012345" +
                             std::string(std::size_t{1} << 20, '9'))
                    .empty());
    // STX is not stored and takes none of the 16 places, so the field starts with the 0 that is
    // skipped; characters 2 to 6 are 12345, hence 12.345.
    EXPECT_EQ(h.terminal(1).campo, "0123459999999999");
    // The length alone would not show a buffer that grew and was cut afterwards, so the capacity
    // is bounded too.
    EXPECT_LE(h.terminal(1).campo.capacity(), 64u);
    confere(h, 1,
            {{"\x03",
              {"\x1b[H\x1b[J", "VENDA FINALIZADA"},
              {registroLog("QUEIJO PRATO", "39,90", "12.345")}}});
}

TEST(Dialogo, ArquivoDeOperadoresIlegivelNaoContaComoCodigoErrado) {
    // Missing, then a directory: every code is "NAO ENCONTRADO" with the
    // file's error entry, and seven in a row still get "OPERADOR: " back at
    // once with no entry of wrong codes. Back in place, the file's wrong codes
    // count from the first again: the sixth holds the terminal back.
    const std::vector<std::string> naoEncontrado = {
        "*", "*", "*", "*", "\x1b[H\x1b[J", "OPERADOR", "\x1b[02;01H", "NAO ENCONTRADO"};
    Host h;
    const std::filesystem::path usuarios = h.diretorio / "usuario.txt";
    // The part shared by both error entries; the description that follows depends on what is wrong
    // with the file.
    const std::string entrada =
        "\r\nERRO\r\nArquivo: " + usuarios.string() + "\r\nDescri\xE7\xE3o: ";
    const struct {
        const char* nome;
        bool pasta;
        std::string descricao;
        int registradas;  // entries logged of the seven
    } faltas[] = {
        {"missing", false,
         "o arquivo n\xE3o foi encontrado: ele deve ficar na pasta " + h.diretorio.string(), 3},
        // A minute later, while the failures go on: one a minute.
        {"a directory", true, "\xE9 uma pasta, n\xE3o um arquivo", 1},
    };
    const int n = h.conecta("127.0.0.2");
    h.sockets.tomaEnviados(n);
    // The order of the two faults matters: the directory is tried after the missing file has used
    // up its three entries, so it is allowed one entry where a fresh start would give it three.
    for (const auto& f : faltas) {
        SCOPED_TRACE(f.nome);
        // Removes the file in the first round and whatever stands at that path later; it is no
        // error if nothing is there.
        std::filesystem::remove_all(usuarios);
        if (f.pasta) std::filesystem::create_directory(usuarios);
        // The file's entries are bounded: three, then one a minute.
        for (int k = 1; k <= 7; ++k) {
            SCOPED_TRACE("code " + std::to_string(k));
            // The Enter must bring the prompt back in all seven rounds, which shows that the
            // terminal is not being held back.
            confere(h, n,
                    {{"1234", naoEncontrado,
                      k <= f.registradas ? std::vector<std::string>{entrada + f.descricao}
                                         : std::vector<std::string>{}},
                     {"\r", {"\x1b[H\x1b[J", "OPERADOR: "}}});
        }
        // Sixty ticks count as the minute after which one more entry may be logged.
        for (int t = 0; t < 60; ++t) h.tique();
    }
    std::filesystem::remove_all(usuarios);
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before the next code is looked up.
    std::ofstream(usuarios, std::ios::binary) << transcricao::kUsuarios;
    // Five wrong codes still get the prompt back. Had the fourteen unreadable lookups been
    // counted, the hold would have come earlier.
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE("wrong code " + std::to_string(k));
        confere(h, n, {{"9999", naoEncontrado}, {"\r", {"\x1b[H\x1b[J", "OPERADOR: "}}});
    }
    h.recebe(n, "9999");
    EXPECT_TRUE(h.recebe(n, "\r").empty());  // held back
}

// The weight request: a frame for Serial 0 whose body is the single byte ENQ.
const std::string kPedePeso = "\x1b[?24h\x1b[5i\x05\x1b[4i";

TEST(EsperaBalanca, PedeDeNovoACadaQuatroTiques) {
    Host h;
    h.logado("127.0.0.2");
    for (int k = 1; k <= 4; ++k) h.tique();  // nobody waits: nothing happens
    EXPECT_TRUE(h.sockets.tomaEnviados(1).empty());

    h.aguardaPeso(1);
    h.sockets.tomaEnviados(1);
    // The wait starts at 4 and loses one per tick, so the requests fall on ticks 4, 8 and 12 and
    // the other ticks send nothing.
    for (int k = 1; k <= 12; ++k) {
        SCOPED_TRACE("tick " + std::to_string(k));
        h.tique();
        EXPECT_EQ(h.sockets.tomaEnviados(1),
                  k % 4 == 0 ? std::vector<std::string>{kPedePeso} : std::vector<std::string>{});
    }
}

TEST(EsperaBalanca, RespostaParcialEhDescartadaERespostaParaAContagem) {
    Host h;
    h.logado("127.0.0.2");
    h.aguardaPeso(1);
    h.sockets.tomaEnviados(1);
    // A partial answer is neither echoed nor acted upon; it waits in the field for its end
    // character.
    EXPECT_TRUE(h.recebe(1, "012").empty());
    for (int k = 1; k <= 4; ++k) h.tique();
    EXPECT_EQ(h.sockets.tomaEnviados(1), std::vector<std::string>{kPedePeso});
    // Kept, "012" would make the answer 01209876 and the weight 12.098.
    confere(h, 1,
            {{"09876\x03",
              {"\x1b[H\x1b[J", "VENDA FINALIZADA"},
              {registroLog("QUEIJO PRATO", "39,90", "9.876")}}});
    // Two full countdowns' worth of ticks, enough to reveal a wait that went on after the sale.
    for (int k = 1; k <= 8; ++k) h.tique();
    EXPECT_TRUE(h.sockets.tomaEnviados(1).empty());
    EXPECT_EQ(h.terminal(1).espera, 0);
}

TEST(EsperaBalanca, DoisTerminaisNoMesmoTiqueMenorIndicePrimeiro) {
    Host h;
    h.logado("127.0.0.2");
    h.logado("127.0.0.3");
    // Terminal 2 starts waiting before terminal 1, so the order checked below can come only from
    // the index, not from who asked first.
    h.aguardaPeso(2);
    h.aguardaPeso(1);
    h.logado("127.0.0.4");  // terminal 3 is the current one
    h.sockets.ordem.clear();
    for (int k = 1; k <= 4; ++k) h.tique();
    // ordem holds the sends of all sockets in the order they were made, which the per-terminal
    // lists can't show.
    EXPECT_EQ(h.sockets.ordem, (std::vector<std::string>{"1:" + kPedePeso, "2:" + kPedePeso}));
    // The tick sends to terminals 1 and 2 but must leave the current terminal as it found it.
    EXPECT_EQ(h.nucleo.tabela.terminalAtual, 3);
}

TEST(EsperaBalanca, ParadoNenhumaContagemAnda) {
    Host h;
    h.logado("127.0.0.2");
    h.logado("127.0.0.3");
    h.aguardaPeso(1);
    h.aguardaPeso(2);
    h.tique();
    // The same button starts and stops the server. The one tick before it brought both countdowns
    // from 4 to 3, and the eight after it must leave them there.
    h.nucleo.servidor.btIniciar_Click();  // stop
    for (int k = 1; k <= 8; ++k) h.tique();
    EXPECT_EQ(h.terminal(1).espera, 3);
    EXPECT_EQ(h.terminal(2).espera, 3);
}

TEST(EsperaBalanca, ContagemQueSobrouDeUmaConexaoAnteriorAcabaSemEfeito) {
    Host h;
    h.logado("127.0.0.2");
    h.aguardaPeso(1);
    h.tique();
    // The reset puts the dialogue back at the operator prompt but leaves espera alone, so the
    // countdown of the old connection is still running in the slot.
    ASSERT_EQ(h.conecta("127.0.0.2"), 1);  // the same terminal again: slot 1, reset
    h.sockets.tomaEnviados(1);
    // The leftover count runs down to 0 without a request, since the terminal is no longer waiting
    // for a weight.
    for (int k = 1; k <= 8; ++k) h.tique();
    EXPECT_TRUE(h.sockets.tomaEnviados(1).empty());
    EXPECT_EQ(h.terminal(1).espera, 0);
    // The new connection's login must work as usual after the old count has ended.
    confere(h, 1, {{"1234", {"*", "*", "*", "*", "\x1b[H\x1b[J", "PRODUTO: "}}});
}

TEST(EsperaBalanca, ContagemDeConexaoFechadaEhAbandonada) {
    Host h;
    h.logado("127.0.0.2");
    h.aguardaPeso(1);
    h.nucleo.servidor.Server_Error(1, 10054, "Connection reset");
    h.sockets.ordem.clear();
    for (int k = 1; k <= 8; ++k) {
        h.tique();
        // The count is given up when it runs out, not when the connection fails, so espera is
        // checked only from the fourth tick on.
        if (k >= 4) {
            EXPECT_EQ(h.terminal(1).espera, 0) << "tick " << k;
        }
    }
    EXPECT_TRUE(h.sockets.ordem.empty());
}

struct CasoItem {
    const char* codigo;
    std::string descricao;
    std::string valor;
    bool imprimir;
    int opcao;            // 0 "Serial 0", 1 "Serial 1", 2 "Paralela"
    std::string seletor;  // port selector of the frames; none when not printing
};

TEST(RegistroVenda, LogEImpressaoComOpcoesMudadasEntreItens) {
    // Printing and port change from one item to the next on the same host, so a choice remembered
    // from an earlier sale would show up. SACOLA has no price and must still be logged and
    // printed.
    const CasoItem itens[] = {
        {"101", "ARROZ TIPO 1 5KG", "22,90", false, 1, ""},
        {"101", "ARROZ TIPO 1 5KG", "22,90", true, 1, "\x1b[?24r"},
        {"300", "SACOLA", "", true, 0, "\x1b[?24h"},
        {"400", "MA\xC7\xC3 GALA KG", "12,00", true, 2, "\x1b[?24l"},
        {"101", "ARROZ TIPO 1 5KG", "22,90", false, 2, ""},
    };
    Host h;
    h.logado("127.0.0.2");
    for (const auto& c : itens) {
        SCOPED_TRACE(std::string(c.codigo) + " opcao " + std::to_string(c.opcao) +
                     (c.imprimir ? " printing" : " not printing"));
        h.janela.chkImprimir = c.imprimir;
        h.janela.opcao = c.opcao;
        // The sends of a finished sale in order: the echoed quantity, the cleared screen, the
        // message and then the print frames, if printing is on.
        std::vector<std::string> envios = {"3", "\x1b[H\x1b[J", "VENDA FINALIZADA"};
        if (c.imprimir) {
            for (const std::string& quadro : quadrosImpressos(c.seletor, c.descricao, c.valor, "3"))
                envios.push_back(quadro);
        }
        // Brings the quantity prompt up; confere then checks only what the quantity and Enter
        // cause.
        h.recebe(1, c.codigo + "\r"s);
        confere(h, 1,
                {{"3\r", envios, {registroLog(c.descricao, c.valor, "3")}},
                 {"\r", {"\x1b[H\x1b[J", "PRODUTO: "}}});
    }
}

TEST(RegistroVenda, MantidoDePropositoContinuaALinhaDoErro) {
    Host h;
    h.logado("127.0.0.2");
    // A second terminal is needed so that the failure can be logged while the first goes on
    // selling.
    h.conecta("127.0.0.3");
    h.nucleo.servidor.Server_Error(2, 10054, "x");
    h.recebe(1, "101\r");
    h.recebe(1, "3\r");
    // The error entry ends without a line break, so the sale record follows right after its last
    // character. The whole log is compared in order to pin that layout.
    EXPECT_EQ(h.janela.log(), "\r\nERRO\r\nConex\xE3o: 2\r\nCodigo: 10054\r\nDercri\xE7\xE3o: x" +
                                  registroLog("ARROZ TIPO 1 5KG", "22,90", "3"));
}

}  // namespace
