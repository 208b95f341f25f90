// Terminal places that are given back: a place left by a terminal goes to a
// new address once all 32 are handed out, a terminal that lost its power is
// found out by the system's probes, and a peer that connects and resets over
// and over leaves only a few error entries a minute.

#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/tcp.h>

#include <QTimer>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apoio.h"
#include "net/qt/erros_socket_qt.h"

namespace {

using apoio::kPromptOperador;
using apoio::loopback;
using apoio::Terminal;

/// The descriptor of this process whose TCP peer is `endereco` on any port:
/// the host's end of that terminal's connection (each terminal has an
/// address of its own). Read from /proc/self/fd, so nothing of the window or
/// of Qt is opened up for it.
std::optional<int> descritorDoPar(const std::string& endereco) {
    DIR* d = ::opendir("/proc/self/fd");
    if (d == nullptr) return std::nullopt;
    std::optional<int> achado;
    in_addr procurado{};
    ::inet_pton(AF_INET, endereco.c_str(), &procurado);
    for (int volta = 0; volta < 100000; ++volta) {
        const dirent* e = ::readdir(d);
        if (e == nullptr) break;
        char* fim = nullptr;
        const long fd = std::strtol(e->d_name, &fim, 10);
        if (fim == e->d_name || *fim != '\0' || fd == ::dirfd(d)) continue;
        sockaddr_in par{};
        socklen_t tamanho = sizeof par;
        if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&par), &tamanho) == 0 &&
            par.sin_family == AF_INET && par.sin_addr.s_addr == procurado.s_addr) {
            achado = static_cast<int>(fd);
            break;
        }
    }
    ::closedir(d);
    return achado;
}

int opcao(int descritor, int nivel, int nome) {
    int valor = -1;
    socklen_t tamanho = sizeof valor;
    if (::getsockopt(descritor, nivel, nome, &valor, &tamanho) != 0) return -1;
    return valor;
}

class Lugares : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.inicia()); }

    void conecta(Terminal& t) {
        ASSERT_TRUE(t.conecta(h.porta));
        ASSERT_TRUE(t.esperaFim(kPromptOperador));
    }

    /// The terminal ends its connection in order and the host lets go of it.
    void sai(Terminal& t) {
        t.encerraEnvio();
        ASSERT_TRUE(t.esperaFechado());
    }

    apoio::Host h;
};

TEST_F(Lugares, TrintaEDoisSaemEOTrigesimoTerceiroTomaOLugarDoPrimeiroQueSaiu) {
    std::vector<std::unique_ptr<Terminal>> terminais;
    for (int n = 2; n <= 33; ++n) {
        terminais.push_back(std::make_unique<Terminal>(loopback(n)));
        conecta(*terminais.back());
    }
    ASSERT_EQ(h.conectados().back(), "127.0.0.33 - 32");
    // 127.0.0.10 (slot 9) leaves first, then the others from slot 1 up.
    sai(*terminais[8]);
    for (std::size_t k = 0; k < terminais.size(); ++k) {
        if (k != 8) sai(*terminais[k]);
    }
    for (int n = 1; n <= 32; ++n) ASSERT_FALSE(h.janela.sockets().conectado(n)) << n;

    Terminal novo(loopback(34));
    conecta(novo);
    EXPECT_EQ(novo.recebido, kPromptOperador);
    EXPECT_EQ(h.conectados().size(), 33u);
    EXPECT_EQ(h.conectados().back(), "127.0.0.34 - 9");
    EXPECT_TRUE(novo.tecla("1", "*"));

    Terminal outro(loopback(35));
    conecta(outro);
    EXPECT_EQ(h.conectados().back(), "127.0.0.35 - 1");
    // One that comes back to a place still its own gets it.
    Terminal volta(loopback(20));
    conecta(volta);
    EXPECT_EQ(h.conectados().back(), "127.0.0.20 - 19");
    EXPECT_EQ(h.janela.textoLog(), "");
}

TEST_F(Lugares, ConexaoAceitaSondaOTerminalCalado) {
    Terminal t(loopback(2));
    conecta(t);
    const std::optional<int> fd = descritorDoPar(loopback(2));
    ASSERT_TRUE(fd.has_value());
    EXPECT_EQ(opcao(*fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(opcao(*fd, IPPROTO_TCP, TCP_KEEPIDLE), 60);
    EXPECT_EQ(opcao(*fd, IPPROTO_TCP, TCP_KEEPINTVL), 10);
    EXPECT_EQ(opcao(*fd, IPPROTO_TCP, TCP_KEEPCNT), 3);
    EXPECT_EQ(opcao(*fd, IPPROTO_TCP, TCP_USER_TIMEOUT), 90000);
    EXPECT_NE(opcao(*fd, IPPROTO_TCP, TCP_NODELAY), 0);

    // When the probes go unanswered the connection fails with ETIMEDOUT; the
    // log says so in words of its own.
    EXPECT_EQ(errosSocket::falhaConexao(ETIMEDOUT),
              "O terminal parou de responder (terminal desligado ou falha na rede)");
}

TEST_F(Lugares, ResetsDeUmEnderecoDeixamTresEntradasEDepoisUmaPorMinuto) {
    // The minute is counted in the window's ticks: they are stopped while
    // the resets come, then run fast to make a minute go by.
    auto* tique = h.janela.findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(tique, nullptr);
    tique->stop();
    int tiques = 0;
    QObject::connect(tique, &QTimer::timeout, [&tiques] { ++tiques; });

    const std::string entrada =
        "\r\nERRO\r\nConex\xE3o: 1\r\nCodigo: 1\r\nDercri\xE7\xE3o: A conex\xE3o com o terminal "
        "caiu (terminal desligado ou falha na rede)";
    auto reseta = [&](Terminal& t, int slot) {
        conecta(t);
        t.reseta();
        // Closed every time, logged or not.
        ASSERT_TRUE(apoio::espera([&] { return !h.janela.sockets().conectado(slot); }));
    };
    Terminal t(loopback(2));
    for (int k = 0; k < 50; ++k) {
        SCOPED_TRACE("reset " + std::to_string(k + 1));
        reseta(t, 1);
    }
    EXPECT_EQ(h.janela.textoLog(), entrada + entrada + entrada);

    // Another address has entries of its own; the first one is served.
    Terminal outro(loopback(3));
    reseta(outro, 2);
    const std::string entradaOutro =
        "\r\nERRO\r\nConex\xE3o: 2\r\nCodigo: 1\r\nDercri\xE7\xE3o: A conex\xE3o com o terminal "
        "caiu (terminal desligado ou falha na rede)";
    EXPECT_EQ(h.janela.textoLog(), entrada + entrada + entrada + entradaOutro);
    conecta(t);
    EXPECT_TRUE(t.tecla("1", "*"));
    EXPECT_EQ(h.conectados().size(), 52u);

    // A minute of ticks later one more entry, of the same form, then none.
    tique->start(1);
    ASSERT_TRUE(apoio::espera([&] { return tiques >= 60; }));
    tique->stop();
    const std::size_t antes = h.janela.textoLog().size();
    t.reseta();
    ASSERT_TRUE(apoio::espera([&] { return !h.janela.sockets().conectado(1); }));
    EXPECT_EQ(h.janela.textoLog().substr(antes), entrada);
    reseta(t, 1);
    EXPECT_EQ(h.janela.textoLog().size(), antes + entrada.size());
}

TEST_F(Lugares, TerminalQueJaEntrouTomaOLugarDeUmaConexaoQueNaoEntrou) {
    // The minute is counted in the window's ticks: stopped while the
    // connections come, then run fast.
    auto* tique = h.janela.findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(tique, nullptr);
    tique->stop();
    int tiques = 0;
    QObject::connect(tique, &QTimer::timeout, [&tiques] { ++tiques; });

    // The counter logs in, then reboots.
    {
        Terminal balcao(loopback(2));
        conecta(balcao);
        ASSERT_TRUE(balcao.tecla("0001", "PRODUTO: "));
        sai(balcao);
    }
    // 32 connections that never log in take every place: slots 2 to 32,
    // then the counter's slot 1.
    std::vector<std::unique_ptr<Terminal>> ocupantes;
    for (int n = 3; n <= 34; ++n) {
        ocupantes.push_back(std::make_unique<Terminal>(loopback(n)));
        conecta(*ocupantes.back());
    }
    ASSERT_EQ(h.conectados().back(), "127.0.0.34 - 1");

    // Back within their first minute: refused, as ever.
    Terminal cedo(loopback(2));
    ASSERT_TRUE(cedo.conecta(h.porta));
    ASSERT_TRUE(cedo.esperaFechado());
    EXPECT_EQ(cedo.recebido, "");

    tique->start(1);
    ASSERT_TRUE(apoio::espera([&] { return tiques >= 60; }));
    tique->stop();
    const std::size_t antes = h.janela.textoLog().size();

    // A minute on: the connection accepted first (127.0.0.3, slot 2) is
    // closed and its place is the counter's, with the usual prompt.
    Terminal volta(loopback(2));
    conecta(volta);
    EXPECT_EQ(volta.recebido, kPromptOperador);
    EXPECT_EQ(h.conectados().back(), "127.0.0.2 - 2");
    ASSERT_TRUE(ocupantes[0]->esperaFechado());
    EXPECT_EQ(h.janela.textoLog().substr(antes),
              "\r\nERRO\r\nConex\xE3o: 2\r\nCodigo: -3\r\nDercri\xE7\xE3o: A conex\xE3o do "
              "endere\xE7o 127.0.0.3 ficou 1 minuto sem entrar com um c\xF3"
              "digo de operador e foi fechada: o lugar foi dado ao terminal do endere\xE7o "
              "127.0.0.2, que j\xE1 entrou desde Inicia");
    EXPECT_TRUE(volta.tecla("0001", "PRODUTO: "));
    // The others are still connected and served.
    for (std::size_t k = 1; k < ocupantes.size(); ++k) {
        ocupantes[k]->drena();
        EXPECT_FALSE(ocupantes[k]->fechado) << k;
    }
    EXPECT_TRUE(ocupantes[5]->tecla("1", "*"));

    // A new address with every place held is refused, minute or not.
    Terminal novo(loopback(40));
    ASSERT_TRUE(novo.conecta(h.porta));
    ASSERT_TRUE(novo.esperaFechado());
    EXPECT_EQ(novo.recebido, "");
    EXPECT_EQ(h.conectados().size(), 34u);
}

}  // namespace
