// How the terminals' connections are watched: a key is answered within the
// event loop's round that sees it, and a connection the system will not watch
// is reported and closed.

#include <gtest/gtest.h>
#include <sys/epoll.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "apoio.h"

namespace {

using apoio::kPromptOperador;
using apoio::loopback;
using apoio::Terminal;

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

// A connection the system will not watch as it must (the epoll set refuses
// it: out of memory, or the user's limit of watched descriptors) is reported
// as a failed write is: an error entry, and the connection closed. The host
// goes on serving the next terminal. The set's epoll calls go through a seam
// here that makes one of them fail.
TEST(Vigia, ConexaoQueOSistemaNaoVigiaDeixaErroEFecha) {
    struct Caso {
        const char* nome;
        int operacao;  // the epoll_ctl operation that fails, once
        int erro;
        bool inunda;  // the terminal floods the host and does not read
    };
    const Caso casos[] = {
        {"the new connection is not taken into the set", EPOLL_CTL_ADD, ENOSPC, false},
        {"its output backs up and cannot be watched", EPOLL_CTL_MOD, ENOMEM, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        int falhas = 1;  // outlives the window, which calls the seam as it closes
        apoio::Host h;
        h.janela.sockets().defineControleEpoll(
            [&](int epoll, int operacao, int descritor, epoll_event* evento) {
                if (operacao == c.operacao && falhas > 0) {
                    --falhas;
                    errno = c.erro;
                    return -1;
                }
                return ::epoll_ctl(epoll, operacao, descritor, evento);
            });
        ASSERT_TRUE(h.inicia());

        Terminal t(loopback(2));
        if (c.inunda) t.defineRecepcao(4096);
        ASSERT_TRUE(t.conecta(h.porta));
        if (c.inunda) {
            ASSERT_TRUE(t.esperaFim(kPromptOperador));
            // ESC ESC brings the prompt back: 16 bytes out for every 2 in,
            // until the host's writes are cut short.
            const std::string bloco(4096, '\x1b');
            apoio::espera(
                [&] {
                    t.tentaEnviar(bloco);
                    return !h.janela.sockets().conectado(1);
                },
                20000);
        }
        ASSERT_TRUE(apoio::espera(
            [&] { return !h.janela.sockets().conectado(1) && !h.janela.textoLog().empty(); }));
        EXPECT_EQ(falhas, 0);
        EXPECT_EQ(h.janela.textoLog(),
                  "\r\nERRO\r\nConex\xE3o: 1\r\nCodigo: 7\r\nDercri\xE7\xE3o: Unknown error");
        EXPECT_EQ(h.conectados(), std::vector<std::string>{"127.0.0.2 - 1"});
        EXPECT_TRUE(t.esperaFechado());
        // Not even the prompt goes to a connection that was never watched.
        if (!c.inunda) {
            EXPECT_EQ(t.recebido, "");
        }

        Terminal outro(loopback(3));
        ASSERT_TRUE(outro.conecta(h.porta));
        ASSERT_TRUE(outro.esperaFim(kPromptOperador));
        EXPECT_TRUE(outro.tecla("1", "*"));
        EXPECT_EQ(outro.recebido, std::string(kPromptOperador) + "*");
    }
}

}  // namespace
