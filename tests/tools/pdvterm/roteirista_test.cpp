// The simulator's script runner against a clock and a connection of the
// test's own: what it sends when, how it waits, and how a run ends.

#include "tools/pdvterm/roteirista.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ferramentas;
using namespace ferramentas::pdvterm;
using std::chrono::milliseconds;

/// A connection that keeps every send with the time it went out.
struct CanalGravado : CanalHost {
    std::vector<std::pair<long, std::string>> envios;
    // Points at the test's clock, which the test owns and moves forward. It must be set before the
    // first successful send, because envia reads the time through it.
    const Instante* agora = nullptr;
    bool falha = false;

    bool envia(std::string_view bytes) override {
        // A failing connection returns before recording, so envios holds only what really went
        // out.
        if (falha) return false;
        // The test clock starts at the epoch, so the time since the epoch is the number of
        // milliseconds since the run began.
        envios.emplace_back(
            std::chrono::duration_cast<milliseconds>(agora->time_since_epoch()).count(),
            std::string(bytes));
        return true;
    }
    std::string erro() const override { return "broken pipe"; }
};

/// Something the host does at a time: screen bytes, a request to the scale,
/// or the end of the connection.
struct Evento {
    // Events are delivered in list order, so their times must not decrease within a case.
    long ms;
    std::string tela;
    bool pedeBalanca = false;
    bool fecha = false;
};

/// Screen bytes every `passo` ms from `de` to `ate`.
std::vector<Evento> aCada(long de, long passo, long ate) {
    // The end is included: aCada(100, 100, 9000) gives 90 events, the last at 9000 ms.
    std::vector<Evento> v;
    for (long t = de; t <= ate; t += passo) v.push_back({t, "x"});
    return v;
}

// One script with what the host does and what must come of it. An empty telas means that the
// printed screens are not compared, and envioFalha makes every send fail.
struct CasoRoteiro {
    const char* nome;
    std::string roteiro;
    std::vector<Evento> eventos;
    std::vector<std::pair<long, std::string>> envios;  // (ms, bytes)
    int saida;
    long fimMs;              // when the run ended
    std::string telas = "";  // printed screens, when checked
    bool envioFalha = false;
};

// The end times add up from a key delay of 100 ms and a quiet time of 300 ms. For "keys abc" the
// last key goes at 200, its delay ends at 300 and the quiet time at 600. With "<pause 500>", b
// goes at 100 + 500 = 600 and the run ends at 1000.
TEST(Roteirista, RitmoEsperasEFimDoRoteiro) {
    const std::string kFinalVazio =
        "--- screen: final (cursor at row 1, column 1) ---\n"
        "--- end of screen ---\n";
    const CasoRoteiro casos[] = {
        {"keys: one key per send, 100 ms apart; the end after 300 ms of quiet",
         "keys abc",
         {},
         {{0, "a"}, {100, "b"}, {200, "c"}},
         0,
         600,
         kFinalVazio},
        {"<pause> waits after the key delay",
         "keys a<pause 500>b",
         {},
         {{0, "a"}, {600, "b"}},
         0,
         1000},
        {"send: one block", "send abc", {}, {{0, "abc"}}, 0, 300},
        {"sleep", "sleep 250\nsend x", {}, {{250, "x"}}, 0, 550},
        {"wait: goes on when the screen shows the text",
         "wait \"PRODUTO: \"\nsend 1",
         {{150, "PRODU"}, {400, "TO: "}},
         {{400, "1"}},
         0,
         700},
        {"wait: gives up after the timeout with status 3",
         "timeout 1000\nwait NUNCA\nsend z",
         {},
         {},
         3,
         1000},
        {"wait: 10 s unless told", "wait NUNCA", {}, {}, 3, 10000},
        {"wait-asks counts every request to the scale",
         "wait-asks 2\nsend w",
         {{100, "", true}, {300, "", true}},
         {{300, "w"}},
         0,
         600},
        {"data while settling restarts the quiet time", "send a", {{200, "x"}}, {{0, "a"}}, 0, 500},
        {"a host that never goes quiet: the end after 5 s",
         "send a",
         aCada(100, 100, 9000),
         {{0, "a"}},
         0,
         5000},
        {"the host closes before the end: status 1",
         "wait NUNCA",
         {{500, "", false, true}},
         {},
         1,
         500},
        {"the host closes while settling: done",
         "send a",
         {{100, "", false, true}},
         {{0, "a"}},
         0,
         100},
        {"a send that fails: status 1 at once", "sleep 50\nkeys 1", {}, {}, 1, 50, "", true},
        {"screen prints the emulated screen with its cursor",
         "wait OPERADOR\nscreen login",
         {{20, "\x1b[H\x1b[JOPERADOR: "}},
         {},
         0,
         320,
         "--- screen: login (cursor at row 1, column 11) ---\nOPERADOR:\n--- end of screen ---\n"
         "--- screen: final (cursor at row 1, column 11) ---\nOPERADOR:\n--- end of screen ---\n"},
    };
    for (const CasoRoteiro& c : casos) {
        SCOPED_TRACE(c.nome);
        Instante agora{};
        CanalGravado canal;
        canal.agora = &agora;
        canal.falha = c.envioFalha;
        Balanca balanca("01234", false);
        std::ostringstream telas;
        std::vector<std::string> avisos;
        Roteirista r(
            leRoteiro(c.roteiro), {100, 300}, canal, balanca, [&] { return agora; }, telas,
            [&](const std::string& m) { avisos.push_back(m); });

        // The program's loop, with time jumping to the next thing to happen.
        std::size_t proximo = 0;
        std::optional<int> saida;
        // The limit turns a runner that never finishes into a failed assertion after the loop
        // instead of a hung test.
        for (int volta = 0; volta < 100000 && !saida; ++volta) {
            saida = r.avanca();
            if (saida) break;
            // An empty result means that the runner has no deadline of its own, and only a host
            // event can move it on.
            std::optional<Instante> quando = r.acorda();
            if (proximo < c.eventos.size()) {
                const Instante e{milliseconds(c.eventos[proximo].ms)};
                // The clock jumps to whichever comes first, the runner's wake time or the next
                // host event, so waits of seconds take no real time.
                if (!quando || e < *quando) quando = e;
            }
            ASSERT_TRUE(quando) << "stuck with nothing to wait for";
            // The maximum keeps the clock from going back when a wake time already lies in the
            // past.
            agora = std::max(agora, *quando);
            // Everything due by now is delivered before avanca runs again, so data arriving at the
            // very moment of a deadline is seen first. Delivery stops once a closed connection has
            // ended the run.
            while (!saida && proximo < c.eventos.size() &&
                   Instante{milliseconds(c.eventos[proximo].ms)} <= agora) {
                const Evento& e = c.eventos[proximo++];
                // The runner gets no call for this event. It shares the Balanca object, and that
                // is where wait-asks can notice the request.
                if (e.pedeBalanca) balanca.responde();
                if (!e.tela.empty()) r.recebe(e.tela);
                if (e.fecha) saida = r.fechada();
            }
        }
        ASSERT_TRUE(saida);
        EXPECT_EQ(*saida, c.saida);
        EXPECT_EQ(std::chrono::duration_cast<milliseconds>(agora.time_since_epoch()).count(),
                  c.fimMs);
        EXPECT_EQ(canal.envios, c.envios);
        if (!c.telas.empty()) {
            EXPECT_EQ(telas.str(), c.telas);
        }
        // A warning is expected exactly when the status is not 0: a timeout, a lost connection or
        // a failed send must say something, and a normal end must stay silent.
        EXPECT_EQ(avisos.empty(), c.saida == 0) << (avisos.empty() ? "" : avisos[0]);
    }
}

// The first avanca carries out both scale steps and stops at the sleep. The last step must not
// take effect before the clock reaches 100 ms, and the run is still unfinished then because the
// 300 ms of quiet are yet to pass.
TEST(Roteirista, PesoEBalancaMudamNaHoraDoPasso) {
    Instante agora{};
    CanalGravado canal;
    canal.agora = &agora;
    Balanca balanca("01234", false);
    std::ostringstream telas;
    Roteirista r(
        leRoteiro("weight 00150\nscale off\nsleep 100\nscale on"), {100, 300}, canal, balanca,
        [&] { return agora; }, telas, [](const std::string&) {});
    EXPECT_FALSE(r.avanca());
    EXPECT_EQ(balanca.peso(), "00150");
    EXPECT_TRUE(balanca.silenciosa());
    agora += milliseconds(100);
    EXPECT_FALSE(r.avanca());
    EXPECT_FALSE(balanca.silenciosa());
}

}  // namespace
