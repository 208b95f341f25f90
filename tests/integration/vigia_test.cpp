// How the terminals' connections are watched: a key is answered within the
// event loop's round that sees it, and a connection the system will not watch
// is reported and closed.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <string>
#include <string_view>

#include "apoio.h"

namespace {

using apoio::loopback;
using apoio::Terminal;

constexpr std::string_view kPromptOperador =
    "\x1b[H\x1b[J"
    "OPERADOR: ";

// A key that arrives while the loop waits for more events, with no timer due,
// is answered and hands control back at once: the loop does not go on
// sleeping after the handler has run. (apoio::espera starts a short timer
// every round, which would hide a loop that only returns on a timer.)
TEST(Vigia, TeclaComOLacoEsperandoEAtendidaEOLacoVolta) {
    apoio::Host h;
    ASSERT_TRUE(h.inicia());
    Terminal t(loopback(2));
    ASSERT_TRUE(t.conecta(h.porta));
    ASSERT_TRUE(t.esperaFim(kPromptOperador));

    // The window's one-second tick is stopped and what is posted is handled
    // now: nothing but the key can end the wait below.
    auto* tique = h.janela.findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(tique, nullptr);
    tique->stop();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);

    // The bound: a loop that sleeps on after the key is woken by this timer.
    constexpr int kPrazoMs = 500;
    bool vencido = false;
    QTimer prazo;
    prazo.setSingleShot(true);
    QObject::connect(&prazo, &QTimer::timeout, [&] { vencido = true; });
    prazo.start(kPrazoMs);

    QElapsedTimer relogio;
    relogio.start();
    t.envia("1");
    bool atendida = false;
    for (int volta = 0; volta < 100 && !atendida && !vencido; ++volta) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        t.drena();
        atendida = std::string_view(t.recebido).ends_with("*");
    }
    const qint64 decorrido = relogio.elapsed();
    EXPECT_TRUE(atendida);
    EXPECT_FALSE(vencido) << "the event loop went on waiting after the key was answered";
    EXPECT_LT(decorrido, kPrazoMs);
    EXPECT_EQ(t.recebido, std::string(kPromptOperador) + "*");
}

}  // namespace
