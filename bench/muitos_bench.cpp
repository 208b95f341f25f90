// A quiet counter among many terminals that paste must still be answered at
// once. 31 logged-in terminals (127.0.0.2 to 127.0.0.32) paste "5555x" over
// and over, as fast as the host takes it: 5555 is no code of the product
// file, so every four digits are a lookup that reads all of its 10,000 lines
// (390 KB, the most the codes 0 to 9999 allow), and the "x" brings the
// product prompt back. Meanwhile another counter (127.0.0.33), logged in at
// its product prompt, types "1" and BS in turn, about 40 keys a second, and
// each key's echo is timed; the same keys typed with no flood, in the same
// run, are the reference. Every pasting terminal's answers are counted to
// the byte: each "5555x" brings back its four digits and the product prompt.
//
// The host is the core composed with the Qt socket set on this process's
// event loop; the terminals are driven from a second thread over loopback.
// Prints the echo's p50, p99 and max with and without the flood, their
// ratios, and how many "5555x" the pasting terminals had answered.
// Usage: muitos_bench [ROUNDS [KEYS]] (3 rounds of 200 keys by default).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/janela_bancada.h"
#include "core/nucleo.h"
#include "interfaces/janela.h"
#include "net/qt/conjunto_sockets_qt.h"

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace {

using bancada::JanelaBancada;
using bancada::portaLivre;

constexpr int kInundadores = 31;
constexpr std::string_view kPedaco = "5555x";
/// What each "5555x" brings back: the four digits echoed, then the product
/// prompt (cursor home, erase to the end of the screen, "PRODUTO: ").
constexpr std::size_t kRespostaPorPedaco = 4 + 6 + 9;
/// "5555x" written at a time by a pasting terminal, as a paste of a long
/// text; the next once all but one paste's worth is answered.
constexpr std::size_t kPedacosPorEscrita = 400;
constexpr auto kIntervaloTeclas = std::chrono::milliseconds(25);
constexpr auto kPrazo = std::chrono::seconds(120);

/// Codes 0 to 9999, each once, but 5555, whose line holds 9999 again: every
/// lookup of 5555 reads the whole file.
void geraProdutos(const fs::path& caminho) {
    std::string texto;
    char linha[64];
    for (int i = 0; i < 10000; ++i) {
        char descricao[32];
        std::snprintf(descricao, sizeof descricao, "PRODUTO %05d", i);
        const int n = std::snprintf(linha, sizeof linha, "%05d %-20s %8s %c\r\n",
                                    i == 5555 ? 9999 : i, descricao, "1,00", '0');
        texto.append(linha, static_cast<std::size_t>(n));
    }
    std::ofstream(caminho, std::ios::binary | std::ios::trunc) << texto;
}

double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double quantil(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto k = static_cast<std::size_t>(std::lround(q * static_cast<double>(v.size() - 1)));
    return v[std::min(k, v.size() - 1)];
}

/// A terminal on its own loopback address, its socket non-blocking.
struct Terminal {
    int fd = -1;
    std::string recebido;   ///< what came in since it was last emptied (kept only when `guarda`)
    std::size_t total = 0;  ///< bytes received in all
    bool guarda = true;
    bool caiu = false;
    std::string saida;         ///< what it still has to write
    std::size_t escritos = 0;  ///< "5555x" written in all

    bool conecta(const std::string& endereco, quint16 porta) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int um = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, endereco.c_str(), &local.sin_addr);
        sockaddr_in host{};
        host.sin_family = AF_INET;
        host.sin_port = htons(porta);
        ::inet_pton(AF_INET, "127.0.0.1", &host.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return false;
        const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&host), sizeof host);
        if (r == 0 || errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            return ::poll(&p, 1, 5000) == 1 && (p.revents & POLLOUT) != 0;
        }
        return false;
    }
    ~Terminal() {
        if (fd >= 0) ::close(fd);
    }
    /// Writes what it can of `saida`.
    void escreve() {
        while (!saida.empty()) {
            const ssize_t r = ::send(fd, saida.data(), saida.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (r <= 0) return;
            saida.erase(0, static_cast<std::size_t>(r));
        }
    }
    void le() {
        char buf[65536];
        for (;;) {
            const ssize_t r = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (r > 0) {
                total += static_cast<std::size_t>(r);
                if (guarda) recebido.append(buf, static_cast<std::size_t>(r));
                continue;
            }
            if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) caiu = true;
            return;
        }
    }
};

struct Resultado {
    std::vector<double> semFlood;
    std::vector<double> comFlood;
    std::size_t pedacos = 0;  ///< "5555x" answered to the pasting terminals in all
    bool ok = false;
};

/// The terminals' side, on the second thread.
class Lado {
public:
    Lado(quint16 porta, int voltas, int teclas, Resultado& r)
        : porta_(porta), voltas_(voltas), teclas_(teclas), r_(r), todos_(kInundadores + 1) {}

    void roda() {
        const auto prazo = Relogio::now() + std::chrono::seconds(20);
        for (int k = 0; k <= kInundadores; ++k) {
            if (!entra(todos_[static_cast<std::size_t>(k)], "127.0.0." + std::to_string(k + 2),
                       prazo)) {
                std::fprintf(stderr, "terminal %d could not log in\n", k + 1);
                return;
            }
        }
        for (int k = 0; k < kInundadores; ++k) todos_[static_cast<std::size_t>(k)].guarda = false;
        Terminal& balcao = todos_.back();
        int k = 0;
        for (int volta = 0; volta < voltas_; ++volta) {
            inundando_ = false;
            for (int i = 0; i < teclas_; ++i, ++k) {
                if (!tecla(balcao, k, r_.semFlood)) return;
            }
            inundando_ = true;
            for (int i = 0; i < teclas_; ++i, ++k) {
                if (!tecla(balcao, k, r_.comFlood)) return;
            }
            // The paste stops; every "5555x" written is answered, in full.
            inundando_ = false;
            if (!espera(Relogio::now() + kPrazo, [&] { return respondidos(); })) {
                std::fprintf(stderr, "the pasting terminals were not answered in full\n");
                return;
            }
        }
        for (int n = 0; n < kInundadores; ++n) {
            const Terminal& t = todos_[static_cast<std::size_t>(n)];
            if (t.total - base_[static_cast<std::size_t>(n)] != t.escritos * kRespostaPorPedaco) {
                std::fprintf(stderr, "terminal %d: %zu bytes back for %zu \"5555x\"\n", n + 1,
                             t.total - base_[static_cast<std::size_t>(n)], t.escritos);
                return;
            }
            r_.pedacos += t.escritos;
        }
        r_.ok = true;
    }

private:
    bool entra(Terminal& t, const std::string& endereco, Relogio::time_point prazo) {
        if (!t.conecta(endereco, porta_)) return false;
        if (!espera(prazo, [&] { return t.recebido.ends_with("OPERADOR: "); })) return false;
        t.recebido.clear();
        t.saida = "0001";
        t.escreve();
        if (!espera(prazo, [&] { return t.recebido.ends_with("PRODUTO: "); })) return false;
        base_.push_back(t.total);
        return true;
    }
    bool respondidos() const {
        for (int n = 0; n < kInundadores; ++n) {
            const Terminal& t = todos_[static_cast<std::size_t>(n)];
            if (!t.saida.empty() ||
                t.total - base_[static_cast<std::size_t>(n)] < t.escritos * kRespostaPorPedaco) {
                return false;
            }
        }
        return true;
    }
    /// Reads every terminal, and keeps the pasting ones writing while the
    /// flood is on, until `pronto` holds or `ate` passes.
    template <class Pronto>
    bool espera(Relogio::time_point ate, Pronto pronto) {
        std::vector<pollfd> fds(todos_.size());
        while (!pronto()) {
            const auto resta = ate - Relogio::now();
            if (resta <= Relogio::duration::zero()) return false;
            for (std::size_t k = 0; k < todos_.size(); ++k) {
                Terminal& t = todos_[k];
                if (t.caiu) return false;
                // A new paste once most of the last one is answered: as much
                // input waits in the host as a paste of a long text brings,
                // not what the system's buffers could take.
                if (inundando_ && k < kInundadores && t.saida.empty() &&
                    (t.total - base_[k]) / kRespostaPorPedaco + kPedacosPorEscrita >= t.escritos) {
                    for (std::size_t i = 0; i < kPedacosPorEscrita; ++i) t.saida += kPedaco;
                    t.escritos += kPedacosPorEscrita;
                }
                fds[k] = {t.fd, static_cast<short>(POLLIN | (t.saida.empty() ? 0 : POLLOUT)), 0};
            }
            const auto msResta = std::chrono::ceil<std::chrono::milliseconds>(resta).count();
            ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(msResta, 5)));
            for (Terminal& t : todos_) {
                if (t.fd < 0) continue;
                t.le();
                t.escreve();
            }
        }
        return true;
    }
    bool tecla(Terminal& balcao, int k, std::vector<double>& tempos) {
        const bool um = k % 2 == 0;
        balcao.recebido.clear();
        const auto inicio = Relogio::now();
        balcao.saida = um ? "1" : "\x08";
        balcao.escreve();
        const std::string_view eco = um ? "1" : "\x08 \x08";
        if (!espera(inicio + kPrazo, [&] { return balcao.recebido.ends_with(eco); })) return false;
        tempos.push_back(ms(Relogio::now() - inicio));
        espera(inicio + kIntervaloTeclas, [] { return false; });
        return true;
    }

    quint16 porta_;
    int voltas_;
    int teclas_;
    Resultado& r_;
    std::vector<Terminal> todos_;
    std::vector<std::size_t> base_;
    bool inundando_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int voltas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int teclas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    std::string modelo = (fs::temp_directory_path() / "muitos_bench_XXXXXX").string();
    if (!mkdtemp(modelo.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir(modelo);
    std::ofstream(dir / "usuario.txt", std::ios::binary) << "00001 CAIXA UM\r\n";
    geraProdutos(dir / "produto.txt");

    JanelaBancada janela;
    ConjuntoSocketsQt sockets;
    Nucleo nucleo(janela, sockets, dir, Regional{});
    sockets.aoPedirConexao = [&](std::int16_t i, std::int64_t pedido) {
        nucleo.servidor.Server_ConnectionRequest(i, pedido);
    };
    sockets.aoChegarDados = [&](std::int16_t i) { nucleo.servidor.Server_DataArrival(i); };
    sockets.aoErro = [&](std::int16_t i, std::int32_t numero, const std::string& descricao) {
        nucleo.servidor.Server_Error(i, numero, descricao);
    };
    const quint16 porta = portaLivre();
    janela.porta = std::to_string(porta);
    nucleo.servidor.btIniciar_Click();
    if (janela.caption != "Termina") {
        std::fprintf(stderr, "the host does not listen: %s\n", janela.log.c_str());
        return 1;
    }

    Resultado r;
    std::thread lado([&] {
        Lado(porta, voltas, teclas, r).roda();
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    lado.join();
    sockets.encerra();
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!r.ok) return 1;

    const double s50 = quantil(r.semFlood, 0.5), s99 = quantil(r.semFlood, 0.99),
                 smax = quantil(r.semFlood, 1);
    const double c50 = quantil(r.comFlood, 0.5), c99 = quantil(r.comFlood, 0.99),
                 cmax = quantil(r.comFlood, 1);
    std::printf(
        "%d terminals pasting \"5555x\" beside a counter, 10,000-line produto.txt, "
        "%d round(s) of %d keys\n",
        kInundadores, voltas, teclas);
    std::printf("  echo, no flood:     %5zu keys  p50 %9.3f ms  p99 %9.3f ms  max %9.3f ms\n",
                r.semFlood.size(), s50, s99, smax);
    std::printf("  echo, during flood: %5zu keys  p50 %9.3f ms  p99 %9.3f ms  max %9.3f ms\n",
                r.comFlood.size(), c50, c99, cmax);
    std::printf("  ratio flood / none:              p50 %9.1f     p99 %9.1f     max %9.1f\n",
                c50 / s50, c99 / s99, cmax / smax);
    std::printf("  \"5555x\" answered to the pasting terminals: %zu, every byte\n", r.pedacos);
    return 0;
}
