// A terminal that pastes a long block into the host must not hold its one
// thread. A logged-in terminal (127.0.0.2) sends "9999x" 13,000 times in one
// write: 9999 is no code of the product file, so every four digits are a
// lookup that reads the whole file, and the "x" brings the product prompt
// back. Meanwhile another counter (127.0.0.3), logged in at its product
// prompt, types "1" and BS in turn, about 40 keys a second, and each key's
// echo is timed; the same keys typed with no flood, in the same run, are the
// reference. The flooder reads everything the host sends it.
//
// The host is the core composed with the Qt socket set on this process's
// event loop, with a generated 100,000-line produto.txt (the sample file's
// format) and then with the sample file itself; the two terminals are driven
// from a second thread over loopback. Prints, per file, the echo's p50, p99
// and max with and without the flood and their ratios, and how long the
// flood took to be handled (from its write to the last byte of its answers).
// Usage: inundacao_bench [ROUNDS [REFERENCE_KEYS]]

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
#include <array>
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

constexpr int kRepeticoesFlood = 13'000;
constexpr std::string_view kPedacoFlood = "9999x";
/// What each "9999x" brings back: the four digits echoed, then the product
/// prompt (cursor home, erase to the end of the screen, "PRODUTO: ").
constexpr std::size_t kRespostaPorPedaco = 4 + 6 + 9;
constexpr auto kIntervaloTeclas = std::chrono::milliseconds(25);
constexpr auto kPrazoTecla = std::chrono::seconds(120);
constexpr auto kPrazoFlood = std::chrono::seconds(180);

/// `linhas` product lines in the sample file's columns (code, description,
/// price, weigh flag, CR LF), codes 1 to 9998 in turn: never 9999.
void geraProdutos(const fs::path& caminho, int linhas) {
    std::string texto;
    texto.reserve(static_cast<std::size_t>(linhas) * 39);
    char linha[64];
    for (int i = 0; i < linhas; ++i) {
        char descricao[32];
        std::snprintf(descricao, sizeof descricao, "PRODUTO %05d", i % 100000);
        char preco[16];
        std::snprintf(preco, sizeof preco, "%d,%02d", 1 + i % 500, i % 100);
        const int n = std::snprintf(linha, sizeof linha, "%05d %-20s %8s %c\r\n", 1 + i % 9998,
                                    descricao, preco, i % 3 ? '0' : '1');
        texto.append(linha, static_cast<std::size_t>(n));
    }
    std::ofstream(caminho, std::ios::binary | std::ios::trunc) << texto;
}

double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

/// The value at fraction `q` of the sorted values (0 without values).
double quantil(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto k = static_cast<std::size_t>(std::lround(q * static_cast<double>(v.size() - 1)));
    return v[std::min(k, v.size() - 1)];
}

/// A terminal on its own loopback address, its socket non-blocking.
struct Terminal {
    int fd = -1;
    std::string recebido;   ///< what came in since it was last emptied
    std::size_t total = 0;  ///< bytes received in all
    bool guarda = true;     ///< keeps what comes in; only counts it when false
    bool caiu = false;

    bool conecta(const char* endereco, quint16 porta) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int um = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, endereco, &local.sin_addr);
        sockaddr_in host{};
        host.sin_family = AF_INET;
        host.sin_port = htons(porta);
        ::inet_pton(AF_INET, "127.0.0.1", &host.sin_addr);
        return ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
               ::connect(fd, reinterpret_cast<sockaddr*>(&host), sizeof host) == 0;
    }
    ~Terminal() {
        if (fd >= 0) ::close(fd);
    }
    /// Sends all of `bytes`, waiting while the system's buffer is full.
    bool envia(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t r = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (r <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(r));
        }
        return true;
    }
    void le() {
        if (fd < 0) return;  // not connected yet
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

/// Reads both terminals until `pronto` holds or `ate` passes.
template <class Pronto>
bool espera(Terminal& inundador, Terminal& balcao, Relogio::time_point ate, Pronto pronto) {
    while (!pronto()) {
        if (inundador.caiu || balcao.caiu) return false;
        const auto resta = ate - Relogio::now();
        if (resta <= Relogio::duration::zero()) return false;
        std::array<pollfd, 2> fds{{{inundador.fd, POLLIN, 0}, {balcao.fd, POLLIN, 0}}};
        const auto msResta = std::chrono::ceil<std::chrono::milliseconds>(resta).count();
        ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(msResta, 100)));
        inundador.le();
        balcao.le();
    }
    return true;
}

bool terminaCom(const std::string& s, std::string_view fim) {
    return std::string_view(s).ends_with(fim);
}

struct Resultado {
    std::vector<double> semFlood;       ///< echo times with no flood, ms
    std::vector<double> comFlood;       ///< echo times while the flood is handled, ms
    std::vector<double> duracoesFlood;  ///< from the flood's write to its last answer, ms
    bool ok = false;
};

/// One key of the counter: "1" or BS, and the time until its whole echo.
bool tecla(Terminal& inundador, Terminal& balcao, int k, std::vector<double>& tempos) {
    const bool um = k % 2 == 0;
    balcao.recebido.clear();
    const auto inicio = Relogio::now();
    if (!balcao.envia(um ? "1" : "\x08")) return false;
    const std::string_view eco = um ? "1" : "\x08 \x08";
    if (!espera(inundador, balcao, inicio + kPrazoTecla,
                [&] { return terminaCom(balcao.recebido, eco); })) {
        return false;
    }
    tempos.push_back(ms(Relogio::now() - inicio));
    return true;
}

/// Waits the rest of the pause between two keys, reading meanwhile; ends
/// early when `fim` holds.
template <class Fim>
void pausa(Terminal& inundador, Terminal& balcao, Relogio::time_point ate, Fim fim) {
    espera(inundador, balcao, ate, fim);
}

/// The terminals' side of a run, on the second thread.
void terminais(quint16 porta, int voltas, int teclasReferencia, Resultado& r) {
    Terminal inundador, balcao;
    const auto prazo = Relogio::now() + std::chrono::seconds(10);
    auto entra = [&](Terminal& t, const char* endereco) {
        if (!t.conecta(endereco, porta)) return false;
        if (!espera(inundador, balcao, prazo,
                    [&] { return terminaCom(t.recebido, "OPERADOR: "); })) {
            return false;
        }
        t.recebido.clear();
        return t.envia("0001") && espera(inundador, balcao, prazo,
                                         [&] { return terminaCom(t.recebido, "PRODUTO: "); });
    };
    if (!entra(inundador, "127.0.0.2") || !entra(balcao, "127.0.0.3")) {
        std::fprintf(stderr, "the terminals could not log in\n");
        return;
    }
    inundador.guarda = false;  // from now on its answers are only counted
    std::string flood;
    for (int i = 0; i < kRepeticoesFlood; ++i) flood += kPedacoFlood;
    const std::size_t respostaFlood = kRepeticoesFlood * kRespostaPorPedaco;

    int k = 0;
    for (int volta = 0; volta < voltas; ++volta) {
        for (int i = 0; i < teclasReferencia; ++i, ++k) {
            const auto proxima = Relogio::now() + kIntervaloTeclas;
            if (!tecla(inundador, balcao, k, r.semFlood)) return;
            pausa(inundador, balcao, proxima, [] { return false; });
        }
        const std::size_t antes = inundador.total;
        const auto inicio = Relogio::now();
        if (!inundador.envia(flood)) return;
        auto feito = [&] { return inundador.total - antes >= respostaFlood; };
        while (!feito() && Relogio::now() - inicio < kPrazoFlood) {
            const auto proxima = Relogio::now() + kIntervaloTeclas;
            if (!tecla(inundador, balcao, k++, r.comFlood)) return;
            pausa(inundador, balcao, proxima, feito);
        }
        if (!espera(inundador, balcao, inicio + kPrazoFlood, feito)) {
            std::fprintf(stderr, "the flood was not answered in time\n");
            return;
        }
        r.duracoesFlood.push_back(ms(Relogio::now() - inicio));
        if (inundador.total - antes != respostaFlood) {
            std::fprintf(stderr, "the flood brought %zu bytes back, not %zu\n",
                         inundador.total - antes, respostaFlood);
            return;
        }
    }
    r.ok = true;
}

/// One file: the host on this thread's event loop, the terminals on another.
bool medeArquivo(const char* nome, const fs::path& dir, int voltas, int teclasReferencia) {
    JanelaBancada janela;
    // What one lookup of the flood's code costs on this file.
    ArquivosDados arquivos(dir, janela);
    std::vector<double> buscas;
    for (int i = 0; i < 21; ++i) {
        const auto inicio = Relogio::now();
        if (!arquivos.produtoGet(9999).empty()) return false;
        buscas.push_back(ms(Relogio::now() - inicio));
    }
    const double busca = quantil(buscas, 0.5);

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
        return false;
    }

    Resultado r;
    std::thread lado([&] {
        terminais(porta, voltas, teclasReferencia, r);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    lado.join();
    sockets.encerra();
    if (!r.ok) return false;

    const double s50 = quantil(r.semFlood, 0.5), s99 = quantil(r.semFlood, 0.99),
                 smax = quantil(r.semFlood, 1);
    const double c50 = quantil(r.comFlood, 0.5), c99 = quantil(r.comFlood, 0.99),
                 cmax = quantil(r.comFlood, 1);
    std::printf("%s: one lookup of 9999 %.3f ms; %d x \"9999x\" in one write, %d round(s)\n", nome,
                busca, kRepeticoesFlood, voltas);
    std::printf("  echo, no flood:     %5zu keys  p50 %9.3f ms  p99 %9.3f ms  max %9.3f ms\n",
                r.semFlood.size(), s50, s99, smax);
    std::printf("  echo, during flood: %5zu keys  p50 %9.3f ms  p99 %9.3f ms  max %9.3f ms\n",
                r.comFlood.size(), c50, c99, cmax);
    std::printf("  ratio flood / none:              p50 %9.1f     p99 %9.1f     max %9.1f\n",
                c50 / s50, c99 / s99, cmax / smax);
    std::printf("  flood handled in %.0f ms (median of rounds, %.0f to %.0f)\n",
                quantil(r.duracoesFlood, 0.5), quantil(r.duracoesFlood, 0),
                quantil(r.duracoesFlood, 1));
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int voltas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int teclasReferencia = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    std::string modelo = (fs::temp_directory_path() / "inundacao_bench_XXXXXX").string();
    if (!mkdtemp(modelo.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path grande = fs::path(modelo) / "grande";
    const fs::path amostra = fs::path(modelo) / "amostra";
    fs::create_directories(grande);
    fs::create_directories(amostra);
    const fs::path amostras = PDV_AMOSTRAS;
    for (const fs::path& d : {grande, amostra}) {
        fs::copy_file(amostras / "usuario.txt", d / "usuario.txt");
    }
    fs::copy_file(amostras / "produto.txt", amostra / "produto.txt");
    geraProdutos(grande / "produto.txt", 100'000);

    char nomeGrande[64];
    std::snprintf(nomeGrande, sizeof nomeGrande, "produto.txt of 100,000 lines (%.1f MB)",
                  static_cast<double>(fs::file_size(grande / "produto.txt")) / 1e6);
    bool ok = medeArquivo(nomeGrande, grande, voltas, teclasReferencia);
    ok = medeArquivo("the sample produto.txt", amostra, voltas, teclasReferencia) && ok;

    std::error_code ec;
    fs::remove_all(modelo, ec);
    return ok ? 0 : 1;
}
