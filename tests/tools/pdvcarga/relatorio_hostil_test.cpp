// What pdvcarga reports of a hostile run: the verdict of each mode, the
// progress line and the closing report, as literal text.

#include "tools/pdvcarga/relatorio_hostil.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tools/pdvcarga/vendas_em_massa.h"

namespace ferramentas::pdvcarga {
namespace {

using std::chrono::microseconds;

/// `vezes` answers of `us` microseconds each.
Latencias respostas(std::int64_t us, int vezes) {
    // Equal samples make p50, p99 and max the same number, so the expected texts don't depend on
    // how a percentile is picked. A count of 0 gives an empty Latencias.
    Latencias e;
    for (int k = 0; k < vezes; ++k) e.anota(microseconds(us));
    return e;
}

// Just the mode is set. Totals that the tests expect without setting them, such as 40 places, 200
// resets, 8 MB or 31 pasting terminals, therefore come from the defaults of ConfigHostil, and
// changing a default breaks those expectations.
ConfigHostil modo(ModoHostil m) {
    ConfigHostil h;
    h.modo = m;
    return h;
}

// Rows mostly start from a summary that passes and spoil one field, so a failing row points at the
// rule it breaks. The answer limit is inclusive: 200,000 us passes and 200,001 us does not.
// FimEnxurrada is shared by several modes, so a mode must accept just its own good endings:
// Respondida passes the lookups but not the scale, where the sale has to close.
TEST(RelatorioHostil, VeredictoDeCadaModoEDoEcoAoLado) {
    // Despite its name, this base has only started; novoEntrou is still false. That is enough for
    // modes that don't judge a new address, such as the lookups, and makes the places mode fail.
    const ResumoHostil entrou{.comecou = true};
    // The summary is taken by value, so each row changes its own copy and the const bases stay as
    // they are for the rows after it.
    auto com = [](ResumoHostil r, auto muda) {
        muda(r);
        return r;
    };
    const ResumoHostil novoEntrou = com(entrou, [](ResumoHostil& r) { r.novoEntrou = true; });
    const struct {
        const char* nome;
        ModoHostil modo;
        ResumoHostil r;
        // Given in microseconds and fed to respostas() three times, so it is the worst answer as
        // well as the typical one.
        std::int64_t ecoUs;  // the counters' worst answer
        bool aprovado;
    } casos[] = {
        {"places: the new address got in", ModoHostil::Lugares, novoEntrou, 1000, true},
        {"resets: the new address got in", ModoHostil::Resets, novoEntrou, 1000, true},
        {"places: the new address refused", ModoHostil::Lugares, entrou, 1000, false},
        {"a connection unanswered", ModoHostil::Lugares,
         com(novoEntrou, [](ResumoHostil& r) { r.semResposta = 1; }), 1000, false},
        {"a connection answered otherwise", ModoHostil::Resets,
         com(novoEntrou, [](ResumoHostil& r) { r.divergentes = 1; }), 1000, false},
        // Refusals while the places are full are the host's right.
        {"refusals", ModoHostil::Lugares, com(novoEntrou, [](ResumoHostil& r) { r.recusadas = 9; }),
         1000, true},
        {"the echo at the limit", ModoHostil::Lugares, novoEntrou, 200'000, true},
        {"the echo past the limit", ModoHostil::Lugares, novoEntrou, 200'001, false},
        {"never started", ModoHostil::Lugares,
         com(novoEntrou, [](ResumoHostil& r) { r.comecou = false; }), 1000, false},
        {"cut at the time bound", ModoHostil::Resets,
         com(novoEntrou, [](ResumoHostil& r) { r.terminouNoPrazo = false; }), 1000, false},
        {"lookups all answered", ModoHostil::Buscas,
         com(entrou, [](ResumoHostil& r) { r.fimEnxurrada = FimEnxurrada::Respondida; }), 1000,
         true},
        {"lookups: the host closed", ModoHostil::Buscas,
         com(entrou, [](ResumoHostil& r) { r.fimEnxurrada = FimEnxurrada::HostFechou; }), 1000,
         false},
        {"pasted: every terminal answered", ModoHostil::Colagens,
         com(entrou,
             [](ResumoHostil& r) {
                 // This mode needs both facts: the flood ended with its lookups answered, and the
                 // count of answered terminals reaches the configured 31.
                 r.fimEnxurrada = FimEnxurrada::Respondida;
                 r.coladoresRespondidos = 31;
             }),
         1000, true},
        {"pasted: one terminal of 31 not answered", ModoHostil::Colagens,
         com(entrou,
             [](ResumoHostil& r) {
                 r.fimEnxurrada = FimEnxurrada::Respondida;
                 // The ending still says answered, so it is the count alone, 30 against 31, that
                 // must turn the verdict.
                 r.coladoresRespondidos = 30;
             }),
         1000, false},
        {"pasted: the counter waited past the limit", ModoHostil::Colagens,
         com(entrou,
             [](ResumoHostil& r) {
                 // The flood itself is perfect here. The row fails because the counter's 200,001
                 // us is one microsecond over the limit, which shows that the echo limit covers
                 // this mode too.
                 r.fimEnxurrada = FimEnxurrada::Respondida;
                 r.coladoresRespondidos = 31;
             }),
         200'001, false},
        {"held places: the known terminal back in", ModoHostil::Retencao,
         com(novoEntrou, [](ResumoHostil& r) { r.voltaLogou = true; }), 1000, true},
        {"held places: the known terminal kept out", ModoHostil::Retencao,
         com(entrou, [](ResumoHostil& r) { r.voltaLogou = true; }), 1000, false},
        {"held places: it never logged in first", ModoHostil::Retencao, novoEntrou, 1000, false},
        // Across addresses: 100 answers at first, then 7 a minute.
        {"spread: 100 answers in a second", ModoHostil::Espalhada,
         com(entrou,
             [](ResumoHostil& r) {
                 // The bound is 100 answers plus 7 for each minute run. One second adds about
                 // 0.12, so 100 answers fit under 100.12.
                 r.espalhadasRespostas = 100;
                 r.duracaoS = 1;
             }),
         1000, true},
        {"spread: 101 answers in a second", ModoHostil::Espalhada,
         com(entrou,
             [](ResumoHostil& r) {
                 // One answer more than the row above: 101 is over 100.12, so the first allowance
                 // can't be exceeded even by one in a short run.
                 r.espalhadasRespostas = 101;
                 r.duracaoS = 1;
             }),
         1000, false},
        {"spread: 135 answers in five minutes", ModoHostil::Espalhada,
         com(entrou,
             [](ResumoHostil& r) {
                 // Exactly on the bound: 300 s are 5 minutes, and 100 + 5 x 7 = 135. The row shows
                 // that the allowance grows with the run's duration and that reaching it still
                 // passes.
                 r.espalhadasRespostas = 135;
                 r.duracaoS = 300;
             }),
         1000, true},
        {"spread: a code found", ModoHostil::Espalhada,
         com(entrou,
             [](ResumoHostil& r) {
                 r.espalhadasRespostas = 3;
                 // Three answers are far below the bound, so it is the found code that fails the
                 // run: the pace and the codes found are judged separately.
                 r.espalhadosEncontrados = 1;
                 r.duracaoS = 1;
             }),
         1000, false},
        // The counters are the sale flood: how long they wait is no verdict.
        {"sale flood: records closed", ModoHostil::Vendas,
         com(entrou, [](ResumoHostil& r) { r.vendasEnchente = 1; }), 900'000, true},
        {"sale flood: none closed", ModoHostil::Vendas, entrou, 1000, false},
        {"scale: closed after the ETX", ModoHostil::Balanca,
         com(entrou, [](ResumoHostil& r) { r.fimEnxurrada = FimEnxurrada::FechouAposEtx; }), 1000,
         true},
        {"scale: closed before the ETX", ModoHostil::Balanca,
         com(entrou, [](ResumoHostil& r) { r.fimEnxurrada = FimEnxurrada::FechouAntesEtx; }), 1000,
         true},
        {"scale: closed on a fresh answer", ModoHostil::Balanca,
         com(entrou, [](ResumoHostil& r) { r.fimEnxurrada = FimEnxurrada::FechouRepetida; }), 1000,
         true},
        {"scale: no close after the ETX", ModoHostil::Balanca,
         com(entrou, [](ResumoHostil& r) { r.fimEnxurrada = FimEnxurrada::SemResposta; }), 1000,
         false},
        {"scale: the lookups' end is no close", ModoHostil::Balanca,
         com(entrou, [](ResumoHostil& r) { r.fimEnxurrada = FimEnxurrada::Respondida; }), 1000,
         false},
    };
    // The retention rows need two flags together: voltaLogou for the login before the places were
    // held, and novoEntrou for the prompt got afterwards. Either one alone fails.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // All three answers are the same, so the verdict sees ecoUs whichever of them it looks at.
        EXPECT_EQ(aprovadoHostil(modo(c.modo), c.r, respostas(c.ecoUs, 3)), c.aprovado);
    }
    // No counter beside: no answer to wait for.
    EXPECT_TRUE(aprovadoHostil(modo(ModoHostil::Lugares), novoEntrou, Latencias()));
}

// One summary serves all the modes, so a line that picked another mode's counters would show the
// wrong figures. The lookups and the pasted lookups share one wording.
TEST(RelatorioHostil, LinhaDeProgresso) {
    // The scale bytes are 3.5 x 1,048,576 = 3,670,016, which must print as 3.5 MB: the progress
    // line counts in units of 1024 x 1024. The lookup count matches 64 KB cut into five-character
    // lookups: 65,536 / 5 = 13,107 whole ones.
    const ResumoHostil r{.conexoes = 12,
                         .tomadas = 10,
                         .recusadas = 2,
                         .buscasEnviadas = 13107,
                         .buscasRespondidas = 5000,
                         .bytesBalanca = 3 * 1024 * 1024 + 512 * 1024};
    const struct {
        ModoHostil modo;
        std::string linha;
    } casos[] = {
        {ModoHostil::Lugares, "hostile 12/40 (prompt 10, refused 2)"},
        {ModoHostil::Resets, "hostile 12/200 (prompt 10, refused 2)"},
        {ModoHostil::Buscas, "lookups 5000/13107 answered"},
        {ModoHostil::Colagens, "lookups 5000/13107 answered"},
        {ModoHostil::Vendas, "sale flood 10 s"},
        {ModoHostil::Balanca, "scale 3.5/8 MB"},
    };
    for (const auto& c : casos) EXPECT_EQ(progressoHostil(modo(c.modo), r), c.linha);
}

// The port and the single counter are fixed because both appear literally in the expected
// headings. Tests that need another number of counters override terminais afterwards; with 0 the
// report leaves out the lines about the counters and about host closes.
ConfigCarga configuracao(ModoHostil m) {
    ConfigCarga c;
    c.porta = "47000";
    c.terminais = 1;
    c.hostil.modo = m;
    return c;
}

// Both modes report how each connection ended and whether a new address got in. The resets add a
// line on what the host's log may hold, which the places don't have.
TEST(RelatorioHostil, ResumoDosLugaresEDosResets) {
    ConfigCarga c = configuracao(ModoHostil::Lugares);
    const ResumoCarga vendas{.vendas = 87};
    // The endings add up to the connections: 31 with the prompt + 9 refused = 40. novoEntrou is
    // left false, so the three tries are told as a failure and decide the verdict.
    const ResumoHostil recusado{.conexoes = 40,
                                .tomadas = 31,
                                .recusadas = 9,
                                .novoEndereco = "127.0.3.41",
                                .tentativasNovo = 3,
                                .comecou = true,
                                .duracaoS = 0.93};
    // The last argument says the counters' own run was exact, yet the result is NOT passed: the
    // hostile verdict is applied on top of it. The 0.95 s prints as 0.9 because the nearest double
    // lies just below 0.95.
    EXPECT_EQ(textoResumoHostil(c, vendas, recusado, respostas(170, 300), 0.95, true),
              "pdvcarga: 40 addresses from 127.0.3.1 each take a place and hang up, against "
              "127.0.0.1:47000, 1 counter selling beside, printing off\n"
              "  hostile side    ran 0.9 s\n"
              "  places          40: 31 got the prompt, 9 refused without a byte, 0 unanswered, "
              "0 other answers; failed connection attempts 0\n"
              "  new address     127.0.3.41 did not get in (3 tries, 300 ms apart)\n"
              "  counters beside 87 sales closed in 0.9 s; answer time while the hostile side "
              "ran p50 0.17 ms, p99 0.17 ms, max 0.17 ms (limit 200 ms)\n"
              "  host closes     0, failed connection attempts 0\n"
              "  mismatches      0, stalls 0\n"
              "result: NOT passed: a new address did not get in once places were taken and "
              "given up\n");

    // Starting again from a fresh configuration keeps settings of the places case from leaking
    // into this one.
    c = configuracao(ModoHostil::Resets);
    c.terminais = 2;
    c.impressao = Porta::Serial1;
    // These are the counters' figures: their 2 failed attempts go to the "host closes" line, apart
    // from the 3 of the hostile side below. Messages are listed under the mismatches line even
    // when that line counts none.
    const ResumoCarga comFalhas{.vendas = 45,
                                .fechadasPeloHost = 1,
                                .conexoesFalhas = 2,
                                .mensagens = {"hostile terminal 2 (127.0.3.2): the host closed"}};
    // Here 199 prompts + 1 other answer = 200 connections. The 199 is also the bound on log
    // entries, since a connection is reset only once its prompt has come. The one divergent answer
    // is enough to fail the run, although the new address got in.
    const ResumoHostil entrou{.conexoes = 200,
                              .tomadas = 199,
                              .divergentes = 1,
                              .conexoesFalhas = 3,
                              .novoEndereco = "127.0.3.5",
                              .tentativasNovo = 1,
                              .novoEntrou = true,
                              .comecou = true,
                              .duracaoS = 0.61};
    EXPECT_EQ(textoResumoHostil(c, comFalhas, entrou, respostas(340, 90), 0.7, true),
              "pdvcarga: 200 connections from 4 addresses from 127.0.3.1 each reset (RST) once "
              "the prompt came, against 127.0.0.1:47000, 2 counters selling beside, printing on "
              "serial1\n"
              "  hostile side    ran 0.6 s\n"
              "  resets          200: 199 got the prompt, 0 refused without a byte, 0 "
              "unanswered, 1 other answers; failed connection attempts 3\n"
              "  new address     127.0.3.5 got the prompt (try 1)\n"
              "  the host's log  at most one error entry per reset it saw (199); a host that "
              "bounds them writes the first few of an address a minute, then one a minute\n"
              "  counters beside 45 sales closed in 0.7 s; answer time while the hostile side "
              "ran p50 0.34 ms, p99 0.34 ms, max 0.34 ms (limit 200 ms)\n"
              "  host closes     1, failed connection attempts 2\n"
              "  mismatches      0, stalls 0\n"
              "    hostile terminal 2 (127.0.3.2): the host closed\n"
              "result: NOT passed: a new address did not get in after the resets\n");
}

// Covers the two floods sent over one connection: lookups typed at the product prompt, then an
// overlong scale answer with the different ways its sale can end.
TEST(RelatorioHostil, ResumoDasEnchentes) {
    ConfigCarga c = configuracao(ModoHostil::Buscas);
    // 1024 KB hold 1,048,576 / 5 = 209,715 whole lookups of five characters, which is the count
    // used below. Divided by 3.83 s they give the expected 54756/s.
    c.hostil.buscasKb = 1024;
    const ResumoHostil respondidas{.buscasEnviadas = 209715,
                                   .buscasRespondidas = 209715,
                                   .buscasS = 3.83,
                                   .fimEnxurrada = FimEnxurrada::Respondida,
                                   .comecou = true,
                                   .duracaoS = 3.83};
    // Every lookup was answered, so the flood itself did well. The run still fails because a
    // counter waited 496,040 us, or 496.04 ms, against a limit of 200 ms, and the verdict names
    // that wait.
    EXPECT_EQ(textoResumoHostil(c, ResumoCarga{.vendas = 1}, respondidas, respostas(496'040, 10),
                                3.9, true),
              "pdvcarga: a terminal at 127.0.3.1 sends 1024 KB of \"9999x\" at the product "
              "prompt, against 127.0.0.1:47000, 1 counter selling beside, printing off\n"
              "  hostile side    ran 3.8 s\n"
              "  lookups         209715 sent, 209715 answered in 3.83 s (54756/s)\n"
              "  the flood       every lookup answered\n"
              "  counters beside 1 sales closed in 3.9 s; answer time while the hostile side ran "
              "p50 496.04 ms, p99 496.04 ms, max 496.04 ms (limit 200 ms)\n"
              "  host closes     0, failed connection attempts 0\n"
              "  mismatches      0, stalls 0\n"
              "result: NOT passed: a counter beside waited 496.04 ms for an answer (limit 200 "
              "ms)\n");

    // The configuration is replaced, so the 1024 KB above no longer counts. Without counters there
    // are no answer times to judge, and the verdict rests on how the flooded sale ended.
    c = configuracao(ModoHostil::Balanca);
    c.terminais = 0;
    c.codigos = {"101", "205"};
    // The heading must name product 205, the one whose last field is true. Product 101 comes first
    // in both lists with false, so simply taking the first code would show up as a wrong heading.
    c.produtos = {{"101", {"ARROZ", "5,00", false}}, {"205", {"QUEIJO", "30,00", true}}};
    // One row for each ending of the sale. The digit count printed comes from the summary, not
    // from the 8 MB of the heading, so it may be larger or smaller. The line on other bytes
    // appears just in the row that has some, 19. The last row never started, and it checks that
    // the report still comes out whole, with a verdict.
    const struct {
        ResumoHostil r;
        std::string linhas;  // from the scale's line to the verdict
    } casos[] = {
        {{.bytesBalanca = 16777216,
          .fimEnxurrada = FimEnxurrada::FechouAposEtx,
          .fechamentoS = 0.1,
          .comecou = true,
          .duracaoS = 0.7},
         "  hostile side    ran 0.7 s\n"
         "  scale answer    16777216 digits after the STX; scale requests during them 0, "
         "after the ETX 0\n"
         "  the sale        closed 0.10 s after the ETX\n"
         "  mismatches      0, stalls 0\n"
         "result: passed\n"},
        {{.bytesBalanca = 65535,
          .pedidosDuranteBalanca = 1,
          .pedidosAposEtx = 2,
          .fimEnxurrada = FimEnxurrada::FechouRepetida,
          .comecou = true,
          .duracaoS = 5.2},
         "  hostile side    ran 5.2 s\n"
         "  scale answer    65535 digits after the STX; scale requests during them 1, "
         "after the ETX 2\n"
         "  the sale        closed on a fresh answer, after the host asked the scale again\n"
         "  mismatches      0, stalls 0\n"
         "result: passed\n"},
        {{.bytesBalanca = 1048576,
          .outrosBytes = 19,
          .fimEnxurrada = FimEnxurrada::FechouAntesEtx,
          .comecou = true,
          .duracaoS = 0.3},
         "  hostile side    ran 0.3 s\n"
         "  scale answer    1048576 digits after the STX; scale requests during them 0, "
         "after the ETX 0\n"
         "  the sale        closed before the ETX was sent (the host ended the answer itself)\n"
         "  other bytes     19 came before the sale closed\n"
         "  mismatches      0, stalls 0\n"
         "result: passed\n"},
        {{.bytesBalanca = 4194304,
          .fimEnxurrada = FimEnxurrada::HostFechou,
          .comecou = true,
          .duracaoS = 1.5},
         "  hostile side    ran 1.5 s\n"
         "  scale answer    4194304 digits after the STX; scale requests during them 0, "
         "after the ETX 0\n"
         "  the sale        ended: the host closed the connection\n"
         "  mismatches      0, stalls 0\n"
         "result: NOT passed: the flooded sale did not close\n"},
        {{.fimEnxurrada = FimEnxurrada::Encerrada, .terminouNoPrazo = false, .duracaoS = 0},
         "  hostile side    did not start\n"
         "  scale answer    0 digits after the STX; scale requests during them 0, after the ETX "
         "0\n"
         "  the sale        ended by the time bound\n"
         "  mismatches      0, stalls 0\n"
         "result: NOT passed: the flooded sale did not close\n"},
    };
    // The heading depends on the configuration alone, so one text serves all the rows; the 8 MB is
    // a default that this test doesn't set.
    const std::string cabeca =
        "pdvcarga: a terminal at 127.0.3.1 answers the scale for product 205 with STX, 8 MB of "
        "digits and ETX, against 127.0.0.1:47000, 0 counters selling beside, printing off\n";
    for (const auto& k : casos) {
        // The rows have no name, so the expected text itself identifies the one that failed.
        SCOPED_TRACE(k.linhas);
        EXPECT_EQ(textoResumoHostil(c, ResumoCarga(), k.r, Latencias(), 1.0, true),
                  cabeca + k.linhas);
    }
    // The counters' own faults come first.
    const std::string naoExato =
        textoResumoHostil(c, ResumoCarga{.travadas = 1}, casos[0].r, Latencias(), 1.0, false);
    // The summary of the first row passes by itself, so the failure can only come from the stall
    // and the false argument. The searched piece spans two lines, which also pins the verdict
    // right after the mismatches. The whole report is printed if the piece isn't found.
    EXPECT_NE(naoExato.find("  mismatches      0, stalls 1\n"
                            "result: NOT passed (the counters beside saw mismatches or stalls, "
                            "or the run ran out of time)\n"),
              std::string::npos)
        << naoExato;
}

// Many terminals flood at once while a counter sells. This is the passing case: all 31 terminals
// got their answers and the counter waited 12 ms, well below the limit.
TEST(RelatorioHostil, ResumoDasBuscasColadasAoLadoDeUmBalcao) {
    ConfigCarga c = configuracao(ModoHostil::Colagens);
    c.hostil.coladores = 31;
    // The total is 31 terminals x 13,107 lookups = 406,317, with 13,107 being the whole
    // five-character lookups in the default 64 KB. Over 4.5 s that makes the expected 90293/s. A
    // change to the default size alters the heading, but not these counts, which are set by hand.
    const ResumoHostil r{.buscasEnviadas = 406317,
                         .buscasRespondidas = 406317,
                         .coladoresRespondidos = 31,
                         .buscasS = 4.5,
                         .fimEnxurrada = FimEnxurrada::Respondida,
                         .comecou = true,
                         .duracaoS = 4.5};
    EXPECT_EQ(textoResumoHostil(c, ResumoCarga{.vendas = 40}, r, respostas(12'000, 10), 4.6, true),
              "pdvcarga: 31 terminals from 127.0.3.1 each paste 64 KB of \"9999x\" at the "
              "product prompt, against 127.0.0.1:47000, 1 counter selling beside, printing off\n"
              "  hostile side    ran 4.5 s\n"
              "  lookups         406317 sent, 406317 answered; 31 of 31 terminals got every "
              "answer in 4.50 s (90293/s)\n"
              "  the flood       every lookup answered\n"
              "  counters beside 40 sales closed in 4.6 s; answer time while the hostile side ran "
              "p50 12.00 ms, p99 12.00 ms, max 12.00 ms (limit 200 ms)\n"
              "  host closes     0, failed connection attempts 0\n"
              "  mismatches      0, stalls 0\n"
              "result: passed\n");
}

// The same holders are reported twice, once with the known terminal getting back in and once with
// it kept out until the end. Heading and counters' lines are shared, so the two texts differ in
// the hostile side's lines and the verdict.
TEST(RelatorioHostil, ResumoDosLugaresSeguradosEDoTerminalQueVolta) {
    ConfigCarga c = configuracao(ModoHostil::Retencao);
    c.hostil.seguradores = 31;
    const std::string cabeca =
        "pdvcarga: 31 addresses from 127.0.3.1 hold places without logging in; a terminal at "
        "127.0.3.32 that logged in before comes back, against 127.0.0.1:47000, 1 counter "
        "selling beside, printing off\n";
    // The wait of 1 ms stays under the limit in both cases, so the counters never decide the
    // verdict in this test.
    const std::string pe =
        "  counters beside 9 sales closed in 61.5 s; answer time while the hostile side ran "
        "p50 1.00 ms, p99 1.00 ms, max 1.00 ms (limit 200 ms)\n"
        "  host closes     0, failed connection attempts 0\n"
        "  mismatches      0, stalls 0\n";
    const ResumoHostil base{.tomadas = 32,
                            .recusadas = 3000,
                            .novoEndereco = "127.0.3.32",
                            .comecou = true,
                            .duracaoS = 61.3};
    // Copied from the common base so that the base remains untouched for the second case.
    ResumoHostil dentro = base;
    dentro.tiradosDoLugar = 1;
    // In this mode the flag means that the known terminal got its prompt back, not that a new
    // address got in.
    dentro.novoEntrou = true;
    // The figures agree with the pause between tries: 201 tries have 200 pauses of 300 ms, which
    // is 60 s, close to the 60.31 s waited.
    dentro.tentativasNovo = 201;
    // This is the login made before the places were held, not the return. Without it the mode
    // can't pass, since a terminal the host never knew proves nothing about coming back.
    dentro.voltaLogou = true;
    dentro.esperaVoltaS = 60.31;
    EXPECT_EQ(
        textoResumoHostil(c, ResumoCarga{.vendas = 9}, dentro, respostas(1000, 3), 61.5, true),
        cabeca +
            "  hostile side    ran 61.3 s\n"
            "  holders         31: 32 prompts taken, 3000 refused without a byte, 1 closed "
            "by the host once they held a place, 0 unanswered, 0 other answers\n"
            "  known terminal  127.0.3.32 logged in, hung up, and got \"OPERADOR: \" back "
            "after 60.31 s (try 201)\n" +
            pe + "result: passed\n");
    // novoEntrou stays false, which is what makes the report say "kept out" and show the wait as
    // lasting until the end.
    ResumoHostil fora = base;
    fora.voltaLogou = true;
    fora.tentativasNovo = 10;
    fora.esperaVoltaS = 3.02;
    // The early end adds "cut at the time bound" to the first line, but the verdict still gives
    // the more telling reason, that the prompt never came back.
    fora.terminouNoPrazo = false;
    fora.duracaoS = 3.2;
    EXPECT_EQ(textoResumoHostil(c, ResumoCarga{.vendas = 9}, fora, respostas(1000, 3), 61.5, true),
              cabeca +
                  "  hostile side    ran 3.2 s, cut at the time bound\n"
                  "  holders         31: 32 prompts taken, 3000 refused without a byte, 0 closed "
                  "by the host once they held a place, 0 unanswered, 0 other answers\n"
                  "  known terminal  127.0.3.32 logged in and hung up; kept out 3.02 s (10 tries, "
                  "300 ms apart), until the end\n" +
                  pe +
                  "result: NOT passed: the terminal that had logged in did not get its prompt "
                  "back\n");
}

// Compares a host that answers every guess with one that holds most of them back. The verdict
// follows the bound of 100 answers plus 7 a minute, while the hours for all codes are worked out
// from the measured pace.
TEST(RelatorioHostil, ResumoDaAdivinhacaoEspalhadaPorEnderecos) {
    ConfigCarga c = configuracao(ModoHostil::Espalhada);
    c.terminais = 0;
    // With up to 5 codes per address, 2000 addresses can try 2000 x 5 = 10,000 codes, the whole
    // range the report speaks of.
    c.hostil.espalhados = 2000;
    // The first code is a field of the general configuration, not of the hostile part, though the
    // hostile heading shows it.
    c.primeiroCodigo = 5000;
    const std::string cabeca =
        "pdvcarga: 2000 addresses from 127.0.3.1 each type up to 5 operator codes from 5000 and "
        "hang up, against 127.0.0.1:47000, 0 counters selling beside, printing off\n";
    // 10,000 answers in 1.6 s are 375,000 a minute, and the time for all codes rounds down to 0.0
    // hours. The bound after 1.6 s is about 100.2 answers, so the run fails even with no code
    // found.
    const ResumoHostil livre{
        .espalhadosUsados = 2000, .espalhadasRespostas = 10000, .comecou = true, .duracaoS = 1.6};
    EXPECT_EQ(textoResumoHostil(c, ResumoCarga(), livre, Latencias(), 1.7, true),
              cabeca +
                  "  hostile side    ran 1.6 s\n"
                  "  spread guessing 2000 addresses used: 10000 codes answered in 1.6 s (375000 "
                  "a minute), 0 answers held back (none within 1000 ms), 0 codes found\n"
                  "  at that pace    all 10000 codes in 0.0 hours\n"
                  "  across them     the host does NOT hold guessing back (at most 100 answers "
                  "at first, then 7 a minute: 24 hours or more for every code)\n"
                  "  mismatches      0, stalls 0\n"
                  "result: NOT passed: the host does not hold guessing back across addresses, or "
                  "a code was found\n");
    // 65 answers in a minute are below the bound of 107, so the run passes. At that pace 10,000
    // codes take about 153.8 minutes, printed as 2.6 hours: the estimate extends the first burst
    // and does not decide the verdict. Answers held back are reported apart and are not counted
    // among the 65.
    const ResumoHostil retida{.espalhadosUsados = 400,
                              .espalhadasRespostas = 65,
                              .espalhadasRetidas = 387,
                              .comecou = true,
                              .duracaoS = 60};
    EXPECT_EQ(textoResumoHostil(c, ResumoCarga(), retida, Latencias(), 60.1, true),
              cabeca +
                  "  hostile side    ran 60.0 s\n"
                  "  spread guessing 400 addresses used: 65 codes answered in 60.0 s (65 a "
                  "minute), 387 answers held back (none within 1000 ms), 0 codes found\n"
                  "  at that pace    all 10000 codes in 2.6 hours\n"
                  "  across them     the host holds guessing back (at most 100 answers at first, "
                  "then 7 a minute: 24 hours or more for every code)\n"
                  "  mismatches      0, stalls 0\n"
                  "result: passed\n");
}

// In this mode the selling counters are the flood, so the heading gives the same 8 twice. The
// host's memory is reported either as figures or as the reason why it wasn't read, and both forms
// must pass.
TEST(RelatorioHostil, ResumoDaEnchenteDeVendasComESemAMemoriaDoHost) {
    ConfigCarga c = configuracao(ModoHostil::Vendas);
    c.terminais = 8;
    c.hostil.vendasS = 5;
    c.hostil.pidHost = 4321;
    // The rate is 6400 records / 5 s = 1280.0 a second. It is taken over the flood's 5 s, not over
    // the 5.3 s that the counters' line gives for the whole run.
    const std::string cabeca =
        "pdvcarga: 8 counters sell as fast as the host lets them for 5 s, against "
        "127.0.0.1:47000, 8 counters selling beside, printing on serial1\n"
        "  hostile side    ran 5.0 s\n"
        "  sale flood      6400 records in 5 s: 1280.0 records a second\n";
    // Answers of 900 ms would fail other modes with counters beside; here the text says that no
    // limit applies and the result is passed.
    const std::string pe =
        "  counters beside 6400 sales closed in 5.3 s; answer time while the hostile side ran "
        "p50 900.00 ms, p99 900.00 ms, max 900.00 ms (they are the flood: no limit)\n"
        "  host closes     0, failed connection attempts 0\n"
        "  mismatches      0, stalls 0\n"
        "result: passed\n";
    // Set after the expected heading was written but before the first report is made, which is
    // when it has to be in place for "printing on serial1".
    c.impressao = Porta::Serial1;
    // The growth is derived: 37,321 - 33,120 = 4,201 KB, printed with its sign and with thousands
    // separators. The pid beside it comes from the configuration.
    const ResumoHostil lida{.vendasEnchente = 6400,
                            .rssAntesKb = 33120,
                            .rssDepoisKb = 37321,
                            .comecou = true,
                            .duracaoS = 5.0};
    EXPECT_EQ(
        textoResumoHostil(c, ResumoCarga{.vendas = 6400}, lida, respostas(900'000, 3), 5.3, true),
        cabeca + "  the host's RSS  33,120 KB before, 37,321 KB after (+4,201 KB, pid 4321)\n" +
            pe);
    // The memory figures and the pid are still there in this copy, so the test shows that a reason
    // in semRss takes precedence over them.
    ResumoHostil semPid = lida;
    semPid.semRss = "no --host-pid given";
    EXPECT_EQ(
        textoResumoHostil(c, ResumoCarga{.vendas = 6400}, semPid, respostas(900'000, 3), 5.3, true),
        cabeca + "  the host's RSS  not read: no --host-pid given\n" + pe);
}

TEST(RelatorioHostil, MemoriaDoHostLidaDoProc) {
    // Starts at 0 so that a positive value afterwards shows the function wrote through the
    // reference.
    long kb = 0;
    std::string motivo;
    // This very process stands for the host.
    EXPECT_TRUE(leRssKb(static_cast<long>(getpid()), kb, motivo)) << motivo;
    // The resident size differs from run to run, so no exact value can be expected; a running
    // process has some memory, which makes above zero a sure check.
    EXPECT_GT(kb, 0);
    // Linux has no /proc/0 entry, so pid 0 is a dependable way to make the read fail. The reason
    // is then left in motivo, with the path that was tried.
    EXPECT_FALSE(leRssKb(0, kb, motivo));
    EXPECT_EQ(motivo, "cannot read /proc/0/status (is the host on this PC?)");
}

// The report of the guessing run is carried as ready text, and this report builds on it. When that
// text is empty because the guessers never started, the usual heading and "did not start" take its
// place, and the verdict says the guessing did not end.
TEST(RelatorioHostil, ResumoDaAdivinhacaoAoLadoDosBalcoes) {
    ConfigCarga c = configuracao(ModoHostil::Adivinhacao);
    c.hostil.adivinhos = 4;
    c.hostil.primeiroEndereco = "127.0.1.1";
    // The guessing run's own report comes first, its verdict on a line of
    // its own; the counters' lines and the verdict of both follow.
    const std::string adivinhacao =
        "pdvcarga: 4 terminals guessing operator codes for 8 s against 127.0.0.1:47000, from "
        "code 5000\n"
        "  answers         28 in 8.0 s (3.5/s), 7 to 7 per terminal\n";
    // The first three cases keep the counters quick, at 0.90 ms, and vary the guessing verdict.
    // The last keeps a good guessing verdict and slows the counters to 250 ms. Both sides must
    // pass, and the closing line gives the reason of the side that failed.
    const struct {
        std::string veredito;
        std::int64_t ecoUs;
        std::string fim;
    } casos[] = {
        {"the host holds guessing back", 900, "result: passed\n"},
        {"the host does NOT hold guessing back", 900,
         "result: NOT passed: the host does NOT hold guessing back\n"},
        {"the host holds guessing back, but 1 code was found", 900,
         "result: NOT passed: the host holds guessing back, but 1 code was found\n"},
        {"the host holds guessing back", 250'000,
         "result: NOT passed: a counter beside waited 250.00 ms for an answer (limit 200 ms)\n"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.fim);
        // The inner report ends in a "result: " line of its own. The approval flag is true for the
        // exact good sentence alone, so the one that goes on with "but 1 code was found" counts as
        // failed although it begins the same way.
        const ResumoHostil h{.textoAdivinhacao = adivinhacao + "result: " + k.veredito + "\n",
                             .adivinhacaoAprovada = k.veredito == "the host holds guessing back",
                             .comecou = true,
                             .duracaoS = 8.0};
        // The inner "result: " must come out as "guessing result", so that the finished text has a
        // single line starting with "result:". The heading of the guessing run serves for the
        // whole, and the usual one isn't added.
        EXPECT_EQ(
            textoResumoHostil(c, ResumoCarga{.vendas = 800}, h, respostas(k.ecoUs, 5), 8.1, true),
            adivinhacao + "  guessing result " + k.veredito +
                "\n"
                "  counters beside 800 sales closed in 8.1 s; answer time while the "
                "hostile side ran p50 " +
                (k.ecoUs == 900 ? "0.90 ms, p99 0.90 ms, max 0.90 ms"
                                : "250.00 ms, p99 250.00 ms, max 250.00 ms") +
                " (limit 200 ms)\n"
                "  host closes     0, failed connection attempts 0\n"
                "  mismatches      0, stalls 0\n" +
                k.fim);
    }
    // Guessers that never started: nothing to tell of them.
    EXPECT_EQ(textoResumoHostil(c, ResumoCarga(), ResumoHostil{.terminouNoPrazo = false},
                                Latencias(), 1.0, true),
              "pdvcarga: 4 terminals from 127.0.1.1 guess operator codes, against "
              "127.0.0.1:47000, 1 counter selling beside, printing off\n"
              "  hostile side    did not start\n"
              "  counters beside 0 sales closed in 1.0 s; answer time while the hostile side ran "
              "p50 0.00 ms, p99 0.00 ms, max 0.00 ms (limit 200 ms)\n"
              "  host closes     0, failed connection attempts 0\n"
              "  mismatches      0, stalls 0\n"
              "result: NOT passed: the guessing did not end\n");
}

}  // namespace
}  // namespace ferramentas::pdvcarga
