// A terminal's connection to the host over a real loopback socket: what a
// full send buffer does, what one read brings, when the scale's answer goes.

#include "tools/lib/conexao.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lib/tcp.h"

namespace ferramentas {
namespace {

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kPrazo{10000};

/// A host's end: a listener on a free port of 127.0.0.1 and the connection
/// it accepted from a non-blocking socket bound to `local`, as pdvcarga
/// opens its terminals. `buffer` > 0 makes both ends' socket buffers small.
class ConexaoNoLoopback : public ::testing::Test {
protected:
    void abre(const char* local, int buffer = 0) {
        escuta_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(escuta_, 0);
        if (buffer > 0) setsockopt(escuta_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        sockaddr_in e{};
        e.sin_family = AF_INET;
        e.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(escuta_, reinterpret_cast<sockaddr*>(&e), sizeof e), 0);
        ASSERT_EQ(listen(escuta_, 1), 0);
        socklen_t t = sizeof e;
        getsockname(escuta_, reinterpret_cast<sockaddr*>(&e), &t);

        std::string erro;
        Destino d;
        ASSERT_TRUE(resolve("127.0.0.1", std::to_string(ntohs(e.sin_port)), d, erro)) << erro;
        cliente_ = abreSemEsperar(d, local, erro);
        ASSERT_GE(cliente_, 0) << erro;
        if (buffer > 0) setsockopt(cliente_, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        pollfd p[2] = {{escuta_, POLLIN, 0}, {cliente_, POLLOUT, 0}};
        ASSERT_EQ(poll(p, 2, static_cast<int>(kPrazo.count())), 2);
        ASSERT_EQ(erroConexao(cliente_), 0);
        host_ = accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(host_, 0);
        conexao_ = std::make_unique<Conexao>(cliente_, perifericos_, milliseconds(300));
    }

    void TearDown() override {
        conexao_.reset();  // closes the terminal's end
        if (host_ >= 0) close(host_);
        if (escuta_ >= 0) close(escuta_);
    }

    /// Everything waiting at the host's end within `ms`.
    std::string hostRecebe(int ms) {
        std::string r;
        pollfd p{host_, POLLIN, 0};
        while (poll(&p, 1, ms) == 1) {
            char buf[4096];
            const ssize_t n = recv(host_, buf, sizeof buf, 0);
            if (n <= 0) break;
            r.append(buf, static_cast<std::size_t>(n));
            ms = 0;
        }
        return r;
    }

    Balanca balanca_{"01234", false};
    Perifericos perifericos_{balanca_, {}};
    int escuta_ = -1;
    int cliente_ = -1;
    int host_ = -1;
    std::unique_ptr<Conexao> conexao_;
};

TEST_F(ConexaoNoLoopback, BufferDeEnvioCheioGuardaORestoAteOSoqueteAceitar) {
    abre("127.0.0.71", 4096);
    std::string dados(1 << 20, '\0');
    for (std::size_t i = 0; i < dados.size(); ++i) dados[i] = static_cast<char>(i * 7 % 251);

    // A host that does not read: the buffers fill, which is no failure.
    EXPECT_TRUE(conexao_->envia(std::string_view(dados).substr(0, dados.size() / 2)));
    EXPECT_GT(conexao_->pendente(), 0u);
    EXPECT_TRUE(conexao_->envia(std::string_view(dados).substr(dados.size() / 2)));
    EXPECT_EQ(conexao_->eventos(), POLLIN | POLLOUT);

    // The host reads; the rest goes each time the socket is writable.
    std::string recebido;
    const auto limite = Relogio::now() + kPrazo;
    for (int volta = 0; volta < 100000 && recebido.size() < dados.size(); ++volta) {
        ASSERT_LT(Relogio::now(), limite) << recebido.size() << " of " << dados.size();
        pollfd p[2] = {{cliente_, conexao_->eventos(), 0}, {host_, POLLIN, 0}};
        ASSERT_GE(poll(p, 2, 100), 0);
        if (p[0].revents & POLLOUT) {
            ASSERT_TRUE(conexao_->escreve()) << conexao_->erro();
        }
        if (p[1].revents & POLLIN) {
            char buf[65536];
            const ssize_t n = recv(host_, buf, sizeof buf, 0);
            ASSERT_GT(n, 0);
            recebido.append(buf, static_cast<std::size_t>(n));
        }
    }
    EXPECT_TRUE(recebido == dados) << "the bytes arrived out of order or changed";
    EXPECT_EQ(conexao_->pendente(), 0u);
    EXPECT_EQ(conexao_->eventos(), POLLIN);
}

TEST_F(ConexaoNoLoopback, HostQueFechaFazAEscritaFalhar) {
    abre("127.0.0.72", 4096);
    EXPECT_TRUE(conexao_->envia(std::string(1 << 20, 'x')));
    // Closed with bytes unread, the host's end answers with a reset.
    close(host_);
    host_ = -1;
    bool falhou = false;
    const auto limite = Relogio::now() + kPrazo;
    for (int volta = 0; volta < 10000 && !falhou && Relogio::now() < limite; ++volta) {
        pollfd p{cliente_, conexao_->eventos(), 0};
        ASSERT_GE(poll(&p, 1, 100), 0);
        if (p.revents != 0) falhou = !conexao_->escreve() || !conexao_->envia("y");
    }
    EXPECT_TRUE(falhou);
    EXPECT_FALSE(conexao_->erro().empty());
}

TEST_F(ConexaoNoLoopback, LeituraSeparaTelaEQuadrosEARespostaDaBalancaEsperaOAtraso) {
    abre("127.0.0.73");
    const std::string enviado = "A\x1b[?24h\x1b[5i\x05\x1b[4iB\x1b[?24r\x1b[5iVENDA\r\n\r\x1b[4i";
    ASSERT_EQ(send(host_, enviado.data(), enviado.size(), 0), static_cast<ssize_t>(enviado.size()));

    std::string tela, bruto, tudo;
    std::vector<Entrega> entregas;
    const Instante agora = Relogio::now();
    for (int volta = 0; volta < 100 && tudo.size() < enviado.size(); ++volta) {
        pollfd p{cliente_, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, static_cast<int>(kPrazo.count())), 1);
        ASSERT_EQ(conexao_->le(agora, tela, entregas, &bruto), Conexao::Leitura::Dados);
        tudo += bruto;
    }
    EXPECT_EQ(tudo, enviado);
    EXPECT_EQ(tela, "AB");
    ASSERT_EQ(entregas.size(), 2u);
    EXPECT_TRUE(entregas[0].pedidoBalanca);
    EXPECT_EQ(entregas[0].resposta, std::optional<std::string>("\x02"
                                                               "01234\x03"));
    EXPECT_EQ(entregas[1].porta, Porta::Serial1);
    EXPECT_EQ(entregas[1].corpo, "VENDA\r\n\r");
    EXPECT_EQ(conexao_->le(agora, tela, entregas, &bruto), Conexao::Leitura::Nada);

    // The answer waits for the scale's delay, then goes once.
    EXPECT_EQ(conexao_->proximaResposta(), agora + milliseconds(300));
    EXPECT_TRUE(conexao_->despacha(agora + milliseconds(299)));
    EXPECT_EQ(hostRecebe(0), "");
    EXPECT_TRUE(conexao_->despacha(agora + milliseconds(300)));
    EXPECT_EQ(hostRecebe(static_cast<int>(kPrazo.count())),
              "\x02"
              "01234\x03");
    EXPECT_EQ(conexao_->proximaResposta(), std::nullopt);

    close(host_);
    host_ = -1;
    pollfd p{cliente_, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, static_cast<int>(kPrazo.count())), 1);
    EXPECT_EQ(conexao_->le(agora, tela, entregas, &bruto), Conexao::Leitura::Fechada);
}

}  // namespace
}  // namespace ferramentas
