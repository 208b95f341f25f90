// How the terminals' connections are watched: a key is answered within the
// event loop's round that sees it, a long block is handed on in bounded
// slices with the other terminals served between them, and a connection the
// system will not watch is reported and closed.

#include <gtest/gtest.h>
#include <sys/epoll.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apoio.h"
#include "net/qt/conjunto_sockets_qt.h"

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

/// What the core read in one data-arrival notification, and on which socket.
struct Leitura {
    int n;
    std::string dados;
};

/// 64 KB in which the position of every byte shows: a byte out of order or
/// lost changes what is put together.
std::string blocoNumerado() {
    std::string bloco(std::size_t{64} * 1024, '\0');
    for (std::size_t k = 0; k < bloco.size(); ++k) {
        bloco[k] = static_cast<char>('0' + (k * 7 + k / 251) % 75);
    }
    return bloco;
}

// Terminal A writes 64 KB at once and terminal B one key, both before the
// event loop runs; B types a second key as soon as A's first slice has been
// handled. Each notification hands the core a slice of at most 64 bytes, B's
// two keys are served while A's block is still being handled, and A's bytes
// all arrive, in order. The socket set is driven here without the window, so
// that what each read returned is seen.
TEST(Vigia, BlocoLongoEmFatiasEOutroTerminalAtendidoEntreElas) {
    apoio::PortaReservada reserva;
    ConjuntoSocketsQt sockets;
    Terminal a(loopback(2)), b(loopback(3));
    int proximo = 1;
    sockets.aoPedirConexao = [&](std::int16_t, std::int64_t pedido) {
        sockets.cria(proximo);
        sockets.accept(proximo, pedido);
        ++proximo;
    };
    std::vector<Leitura> leituras;
    bool segundaTecla = false;
    sockets.aoChegarDados = [&](std::int16_t i) {
        leituras.push_back({i, sockets.leDados(i)});
        if (i == 1 && !segundaTecla) {
            b.envia("2");
            segundaTecla = true;
        }
    };
    sockets.defineLocalPort(0, reserva.porta());
    ASSERT_TRUE(sockets.listen(0).ok);
    ASSERT_TRUE(a.conecta(reserva.porta()));
    ASSERT_TRUE(apoio::espera([&] { return sockets.conectado(1); }));
    ASSERT_TRUE(b.conecta(reserva.porta()));
    ASSERT_TRUE(apoio::espera([&] { return sockets.conectado(2); }));

    const std::string bloco = blocoNumerado();
    std::size_t enviados = a.tentaEnviar(bloco);
    b.envia("1");
    std::string deA, deB;
    std::size_t lidas = 0;
    auto junta = [&] {
        for (; lidas < leituras.size(); ++lidas) {
            (leituras[lidas].n == 1 ? deA : deB) += leituras[lidas].dados;
        }
    };
    // What the system did not take at once goes as it takes it.
    ASSERT_TRUE(apoio::espera(
        [&] {
            if (enviados < bloco.size()) {
                enviados += a.tentaEnviar(std::string_view(bloco).substr(enviados));
            }
            junta();
            return deA.size() == bloco.size() && deB.size() == 2;
        },
        20000));

    std::size_t maiorDeA = 0;
    std::ptrdiff_t ultimaDeA = -1, ultimaDeB = -1;
    for (std::size_t k = 0; k < leituras.size(); ++k) {
        if (leituras[k].n == 1) {
            EXPECT_FALSE(leituras[k].dados.empty());
            maiorDeA = std::max(maiorDeA, leituras[k].dados.size());
            ultimaDeA = static_cast<std::ptrdiff_t>(k);
        } else {
            EXPECT_EQ(leituras[k].n, 2);
            ultimaDeB = static_cast<std::ptrdiff_t>(k);
        }
    }
    EXPECT_LE(maiorDeA, 64u) << "A's block was handed on in one piece";
    EXPECT_LT(ultimaDeB, ultimaDeA) << "B waited until all of A's block had been handled";
    EXPECT_TRUE(deA == bloco) << "A's bytes came out of order or some were lost";
    EXPECT_EQ(deB, "12");
}

// Eight terminals each write 64 KB at once; a ninth, quiet until then,
// types one key while the first of them has its slice handled in the second
// round of slices. The quiet one goes before the next slice of any that
// still has input left, instead of waiting for the round of the other seven;
// the eight blocks all arrive, each in order.
TEST(Vigia, TerminalQuietoPassaAFrenteDaProximaFatiaDosQueColam) {
    apoio::PortaReservada reserva;
    ConjuntoSocketsQt sockets;
    constexpr int kColam = 8;
    std::vector<std::unique_ptr<Terminal>> colam;
    colam.reserve(kColam);
    for (int k = 0; k < kColam; ++k) colam.push_back(std::make_unique<Terminal>(loopback(k + 2)));
    Terminal quieto(loopback(kColam + 2));
    int proximo = 1;
    sockets.aoPedirConexao = [&](std::int16_t, std::int64_t pedido) {
        sockets.cria(proximo);
        sockets.accept(proximo, pedido);
        ++proximo;
    };
    std::vector<Leitura> leituras;
    int vezesDoPrimeiro = 0;
    std::ptrdiff_t envio = -1;
    sockets.aoChegarDados = [&](std::int16_t i) {
        leituras.push_back({i, sockets.leDados(i)});
        if (i == 1 && ++vezesDoPrimeiro == 2 && envio < 0) {
            quieto.envia("q");
            envio = static_cast<std::ptrdiff_t>(leituras.size()) - 1;
        }
    };
    sockets.defineLocalPort(0, reserva.porta());
    ASSERT_TRUE(sockets.listen(0).ok);
    for (int k = 0; k < kColam; ++k) {
        ASSERT_TRUE(colam[static_cast<std::size_t>(k)]->conecta(reserva.porta()));
        ASSERT_TRUE(apoio::espera([&] { return sockets.conectado(k + 1); }));
    }
    ASSERT_TRUE(quieto.conecta(reserva.porta()));
    ASSERT_TRUE(apoio::espera([&] { return sockets.conectado(kColam + 1); }));

    const std::string bloco = blocoNumerado();
    std::vector<std::size_t> enviados(kColam, 0);
    for (int k = 0; k < kColam; ++k) {
        enviados[static_cast<std::size_t>(k)] =
            colam[static_cast<std::size_t>(k)]->tentaEnviar(bloco);
    }
    std::vector<std::string> recebidos(kColam + 2);
    std::size_t lidas = 0;
    ASSERT_TRUE(apoio::espera(
        [&] {
            bool completo = true;
            for (int k = 0; k < kColam; ++k) {
                std::size_t& e = enviados[static_cast<std::size_t>(k)];
                if (e < bloco.size()) {
                    e += colam[static_cast<std::size_t>(k)]->tentaEnviar(
                        std::string_view(bloco).substr(e));
                }
            }
            for (; lidas < leituras.size(); ++lidas) {
                recebidos[static_cast<std::size_t>(leituras[lidas].n)] += leituras[lidas].dados;
            }
            for (int n = 1; n <= kColam; ++n) {
                completo =
                    completo && recebidos[static_cast<std::size_t>(n)].size() == bloco.size();
            }
            return completo && recebidos[kColam + 1] == "q";
        },
        20000));

    ASSERT_GE(envio, 0);
    std::ptrdiff_t vez = -1;
    for (std::size_t k = 0; k < leituras.size(); ++k) {
        if (leituras[k].n == kColam + 1) vez = static_cast<std::ptrdiff_t>(k);
    }
    // Served right after the slice during which its key came (one more at
    // most, should the system take a moment to hand the key on); waiting for
    // the round would be seven.
    EXPECT_GT(vez, envio);
    EXPECT_LE(vez, envio + 2) << "the quiet terminal waited for the round of slices";
    for (int n = 1; n <= kColam; ++n) {
        EXPECT_TRUE(recebidos[static_cast<std::size_t>(n)] == bloco)
            << "terminal " << n << ": bytes out of order or lost";
    }
}

// The slices of a block that the core has not read yet belong to the
// connection that sent them: when the host closes the socket between two
// slices, or a new connection from the same address takes the socket over,
// the rest is dropped, and the socket's next connection gets its own bytes
// only.
TEST(Vigia, RestoDoBlocoNaoPassaParaAProximaConexaoDoSocket) {
    struct Caso {
        const char* nome;
        bool fechaNaFatia;  // the host closes the socket while handling the first slice
    };
    const Caso casos[] = {
        {"the host closes the socket between two slices", true},
        {"a new connection from the same address takes the socket over", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        apoio::PortaReservada reserva;
        ConjuntoSocketsQt sockets;
        Terminal antigo(loopback(2)), novo(loopback(2));
        // Every connection goes to socket 1, the one before closed first, as
        // the connection server does for an address it knows.
        std::vector<Leitura> leituras;
        int aceites = 0;
        std::size_t aceiteDoNovo = 0;  // reads before the new connection was accepted
        sockets.aoPedirConexao = [&](std::int16_t, std::int64_t pedido) {
            sockets.close(1);
            sockets.cria(1);
            sockets.accept(1, pedido);
            if (++aceites == 2) aceiteDoNovo = leituras.size();
        };
        sockets.aoChegarDados = [&](std::int16_t i) {
            leituras.push_back({i, sockets.leDados(i)});
            if (leituras.size() != 1) return;
            if (c.fechaNaFatia) sockets.close(1);
            // The new connection waits in the listener's queue until the loop runs.
            ASSERT_TRUE(novo.conecta(reserva.porta()));
            novo.envia("zz");
        };
        sockets.defineLocalPort(0, reserva.porta());
        ASSERT_TRUE(sockets.listen(0).ok);
        ASSERT_TRUE(antigo.conecta(reserva.porta()));
        ASSERT_TRUE(apoio::espera([&] { return sockets.conectado(1); }));

        ASSERT_GT(antigo.tentaEnviar(std::string(std::size_t{64} * 1024, 'a')), 64u);
        std::string depois;
        ASSERT_TRUE(apoio::espera([&] {
            depois.clear();
            for (std::size_t k = aceites == 2 ? aceiteDoNovo : leituras.size(); k < leituras.size();
                 ++k) {
                depois += leituras[k].dados;
            }
            return depois.size() >= 2;
        }));
        EXPECT_EQ(depois, "zz");
        std::string antes;
        for (std::size_t k = 0; k < aceiteDoNovo; ++k) antes += leituras[k].dados;
        EXPECT_EQ(antes, std::string(antes.size(), 'a'));
        if (c.fechaNaFatia) {
            EXPECT_EQ(aceiteDoNovo, 1u) << "slices of a closed connection were handed on";
        }
        for (const Leitura& l : leituras) EXPECT_EQ(l.n, 1);
        EXPECT_TRUE(antigo.esperaFechado());
    }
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
