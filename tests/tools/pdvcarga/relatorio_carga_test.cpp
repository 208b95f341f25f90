// What pdvcarga reports: the progress line and the closing report, as
// literal text.

#include "tools/pdvcarga/relatorio_carga.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace ferramentas::pdvcarga {
namespace {

using std::chrono::microseconds;

// Two of the printed figures are sums: faults 20 is 2 resets + 3 closes + 4 silences + 5 garbage
// bursts + 6 silent scales, and mismatches 2 is one divergence plus one stall. A fault kind left
// out of the sum changes the 20, as the five counts all differ.
TEST(RelatorioCarga, LinhaDeProgresso) {
    ResumoCarga r{.vendas = 1234,
                  .resets = 2,
                  .fechamentos = 3,
                  .silencios = 4,
                  .lixos = 5,
                  .balancasMudas = 6,
                  .divergencias = 1,
                  .travadas = 1};
    // With a single sample the p50 and the p99 must be the same, so 2346 us prints as 2.35 ms
    // twice.
    Latencias janela;
    janela.anota(microseconds(2346));
    EXPECT_EQ(linhaProgresso(r, 12.34, 56.78, janela, false),
              "   12.3 s  sales 1234 (56.8/s)  resets 2  faults 20  mismatches 2  "
              "keys p50 2.35 ms p99 2.35 ms");
    // An empty Latencias must print 0.00 rather than fail. The last argument forces the refused
    // count out even while it is 0, whereas the call above, with false and no refusals, leaves it
    // off.
    EXPECT_EQ(linhaProgresso(r, 0, 0, Latencias(), true),
              "    0.0 s  sales 1234 (0.0/s)  resets 2  faults 20  mismatches 2  "
              "keys p50 0.00 ms p99 0.00 ms  refused 0");
    r.recusas = 7;  // refusals seen are shown once the flood is over too
    EXPECT_EQ(linhaProgresso(r, 0, 0, Latencias(), false),
              "    0.0 s  sales 1234 (0.0/s)  resets 2  faults 20  mismatches 2  "
              "keys p50 0.00 ms p99 0.00 ms  refused 7");
}

// The same function is checked at both ends: a bare run, where the optional parts stay out, and a
// run with those parts filled in.
TEST(RelatorioCarga, ResumoExatoEResumoComTudo) {
    ConfigCarga c;
    c.terminais = 2;
    c.vendas = 3;
    c.porta = "47000";
    // Six sales are what 2 terminals x 3 sales should give, and over 2.0 s they make 3.0/s. Fields
    // not named here keep their defaults, so the lines for the flood and for repeated scale
    // requests are absent.
    const ResumoCarga r{.vendas = 6, .teclas = 60};
    Latencias teclas;
    teclas.anota(microseconds(1234));
    EXPECT_EQ(textoResumo(c, r, 2.0, teclas, Latencias(), true),
              "pdvcarga: 2 terminals x 3 sales against 127.0.0.1:47000, printing off\n"
              "  sales closed    6 in 2.0 s (3.0/s)\n"
              "  keystrokes      60, answer time p50 1.23 ms, p99 1.23 ms, max 1.23 ms\n"
              "  faults injected resets 0, closes 0, silent terminals 0, garbage bursts 0, "
              "silent scales 0\n"
              "  host closes     0, failed connection attempts 0\n"
              "  mismatches      0, stalls 0\n"
              "  the host's log must now hold 6 more sale records\n"
              "result: exact\n");

    // A duration takes over from the sale count in the heading: c.vendas is still 3, yet the text
    // says "selling for 60 s".
    c.duracaoMs = 60000;
    c.impressao = Porta::Serial1;
    c.taxaInundacao = 10;
    // One uncertain sale turns "6 more sale records" into a range, 6 up to 7, and the 4 resets
    // bound the error entries. The scale's 4.01 and 4.26 s round to 4.0 and 4.3.
    const ResumoCarga tudo{.vendas = 6,
                           .teclas = 60,
                           .resets = 4,
                           .fechamentos = 1,
                           .silencios = 2,
                           .lixos = 3,
                           .balancasMudas = 1,
                           .reperguntas = 2,
                           .menorReperguntaS = 4.01,
                           .maiorReperguntaS = 4.26,
                           .fechadasPeloHost = 5,
                           .conexoesFalhas = 9,
                           .vendasIncertas = 1,
                           .divergencias = 1,
                           .travadas = 3,
                           .recusas = 100,
                           .aceitasIndevidas = 1,
                           .inundacaoFalhas = 2,
                           .terminouNoPrazo = false,
                           .mensagens = {"terminal 1 (127.0.0.2): stalled"}};
    // Refusal times are kept apart from keystroke times, so the flood line shows 0.50 ms while the
    // keystrokes stay at 1.23 ms.
    Latencias recusas;
    recusas.anota(microseconds(500));
    EXPECT_EQ(textoResumo(c, tudo, 60.0, teclas, recusas, false),
              "pdvcarga: 2 terminals selling for 60 s against 127.0.0.1:47000, printing on "
              "serial1\n"
              "  sales closed    6 in 60.0 s (0.1/s)\n"
              "  keystrokes      60, answer time p50 1.23 ms, p99 1.23 ms, max 1.23 ms\n"
              "  faults injected resets 4, closes 1, silent terminals 2, garbage bursts 3, "
              "silent scales 1\n"
              "  scale asked again 2 times, every 4.0 to 4.3 s\n"
              "  host closes     5, failed connection attempts 9\n"
              "  flood           100 refused (p50 0.50 ms, p99 0.50 ms), 1 taken by the host, "
              "2 failed\n"
              "  mismatches      1, stalls 3, ran out of time\n"
              "    terminal 1 (127.0.0.2): stalled\n"
              "  the host's log must now hold 6 more sale records (up to 7), and one error "
              "entry per reset the host saw (at most 4)\n"
              "result: NOT exact\n");
}

}  // namespace
}  // namespace ferramentas::pdvcarga
