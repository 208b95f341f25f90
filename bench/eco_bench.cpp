// A keystroke's echo through the real window, measured from outside: the
// window (pdvhost_bancada, offscreen unless QT_QPA_PLATFORM says otherwise), a
// bare epoll server that answers the same keys with one read and one write
// (eco_epoll) and the same echo given from a bare Qt event loop (eco_qt),
// each in its own process, all driven by the same key latency client (latencia_tecla)
// in the same run. Operators log in first, then each terminal alternates "1"
// and BS at the product prompt and waits for each echo.
//
// Prints host, reference and their ratio for each figure, as medians of a few
// rounds with the range of the ratio, and beside them the Qt floor (how far
// the host is from it, and how far it is from the bare server).
// Usage: eco_bench [KEYS_PER_PACED_TERMINAL [ROUNDS]]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

/// A port nobody uses on any address right now (the host listens on every
/// IPv4 address, and a client bound to 127.0.0.N holds its port on that one).
quint16 portaLivre() {
    QTcpServer s;
    s.listen(QHostAddress::AnyIPv4, 0);
    return s.serverPort();
}

/// Runs the client with `args` and returns its figures by name (p50, p99,
/// keys/s, ...); empty when it failed or took more than three minutes.
std::map<std::string, double> rodaCliente(const QStringList& args) {
    QProcess cliente;
    cliente.start(QStringLiteral(PDV_LATENCIA_TECLA), args);
    std::map<std::string, double> r;
    if (!cliente.waitForFinished(180000)) {
        cliente.kill();
        cliente.waitForFinished();
        std::fprintf(stderr, "latencia_tecla %s: no answer in time\n", qPrintable(args.join(' ')));
        return r;
    }
    const QString saida = QString::fromUtf8(cliente.readAllStandardOutput());
    if (cliente.exitStatus() != QProcess::NormalExit || cliente.exitCode() != 0) {
        std::fprintf(stderr, "latencia_tecla %s failed: %s%s\n", qPrintable(args.join(' ')),
                     qPrintable(saida), cliente.readAllStandardError().constData());
        return r;
    }
    static const QRegularExpression numeros(
        QStringLiteral("(p50|p99|p99\\.9|max|keys/s) ([0-9.]+)"));
    for (auto it = numeros.globalMatch(saida); it.hasNext();) {
        const auto m = it.next();
        r[m.captured(1).toStdString()] = m.captured(2).toDouble();
    }
    return r;
}

/// Waits until something accepts on `porta`, for ten seconds at most.
bool esperaEscuta(quint16 porta) {
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < 10000) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, porta);
        if (s.waitForConnected(200)) return true;
        QThread::msleep(50);
    }
    return false;
}

/// Starts one of the servers on a free port; 0 when it does not listen.
quint16 iniciaServidor(QProcess& processo, const char* programa) {
    const quint16 porta = portaLivre();
    processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    processo.start(QString::fromLocal8Bit(programa), {QString::number(porta)});
    if (!processo.waitForStarted() || !esperaEscuta(porta)) return 0;
    return porta;
}

/// Starts the window and presses "Inicia" on a free port; returns that port,
/// 0 when the window does not listen.
quint16 iniciaHost(QProcess& host) {
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(PDV_HOST_BANCADA),
               {QStringLiteral("--status-s"), QStringLiteral("0")});
    if (!host.waitForStarted()) return 0;
    static const QRegularExpression escuta(QStringLiteral("listening port=([0-9]+)"));
    QString saida;
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < 20000 && host.state() == QProcess::Running) {
        host.waitForReadyRead(200);
        saida += QString::fromUtf8(host.readAllStandardOutput());
        const auto m = escuta.match(saida);
        if (m.hasMatch()) return static_cast<quint16>(m.captured(1).toUInt());
    }
    std::fprintf(stderr, "the host does not listen: %s\n", qPrintable(saida));
    return 0;
}

double razao(double a, double b) { return b > 0 ? a / b : 0.0; }

/// The middle value; the mean of the two middle ones for an even count.
double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

struct Linha {
    const char* nome;
    QStringList args;  // after the port
    const char* figura;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Keys per terminal for the paced run (about 20 keys a second each), and
    // rounds: each figure is the median of its rounds, each ratio the median
    // of the rounds' ratios, since a shared machine moves a lot between runs.
    const int teclasRitmadas = argc > 1 ? std::max(2, std::atoi(argv[1])) : 400;
    const int voltas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    // The host remembers a slot for every address that connects: nothing but
    // the 32 terminals of the client connects to it.
    QProcess host, referencia, piso;
    const quint16 portaHost = iniciaHost(host);
    const quint16 portaRef = iniciaServidor(referencia, PDV_ECO_EPOLL);
    const quint16 portaPiso = iniciaServidor(piso, PDV_ECO_QT);
    auto encerra = [&] {
        // The window is asked to end (it reports its memory and log on the way
        // out); the servers are simply stopped.
        host.terminate();
        if (!host.waitForFinished(5000)) host.kill();
        for (QProcess* p : {&host, &referencia, &piso}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished();
        }
    };
    if (portaHost == 0 || portaRef == 0 || portaPiso == 0) {
        std::fprintf(stderr, "a server does not listen (host %u, reference %u, Qt floor %u)\n",
                     portaHost, portaRef, portaPiso);
        encerra();
        return 1;
    }

    const Linha linhas[] = {
        {"32 terminals at ~20 keys/s each, jittered: p50 (us)",
         {QStringLiteral("32"), QString::number(teclasRitmadas), QStringLiteral("--gap-us"),
          QStringLiteral("50000")},
         "p50"},
        {"32 terminals unpaced: keys/s", {QStringLiteral("32"), QStringLiteral("3000")}, "keys/s"},
        {"1 terminal unpaced: p50 (us)", {QStringLiteral("1"), QStringLiteral("20000")}, "p50"},
    };
    std::printf("%-52s %9s %9s %6s %11s | %9s %10s %9s\n", "figure", "host", "reference", "ratio",
                "ratio range", "Qt floor", "host/floor", "floor/ref");
    // The servers in the order of a round, each with its port.
    enum : std::uint8_t { kRef, kPiso, kHost, kServidores };
    const std::array<quint16, kServidores> portas{portaRef, portaPiso, portaHost};
    int falhas = 0;
    for (const Linha& l : linhas) {
        // One round: the three, one after the other, with the same keys; only
        // the window's terminals log in first.
        std::array<std::vector<std::map<std::string, double>>, kServidores> rodadas;
        for (int volta = 0; volta < voltas; ++volta) {
            std::array<std::map<std::string, double>, kServidores> desta;
            bool falhou = false;
            for (int s = 0; s < kServidores && !falhou; ++s) {
                QStringList args = QStringList{QString::number(portas[s])} + l.args;
                if (s == kHost) args << QStringLiteral("--login");
                desta[s] = rodaCliente(args);
                falhou = desta[s].empty();
            }
            if (falhou) break;
            for (int s = 0; s < kServidores; ++s) rodadas[s].push_back(std::move(desta[s]));
        }
        if (static_cast<int>(rodadas[kHost].size()) < voltas) {
            ++falhas;
            continue;
        }
        auto imprime = [&](const char* nome, const char* figura) {
            auto valores = [&](int s) {
                std::vector<double> v;
                for (const auto& r : rodadas[s]) v.push_back(r.at(figura));
                return v;
            };
            // Each round's own ratio, so that both sides of it ran side by side.
            auto razoes = [&](int a, int b) {
                const std::vector<double> va = valores(a), vb = valores(b);
                std::vector<double> v;
                v.reserve(va.size());
                for (std::size_t k = 0; k < va.size(); ++k) v.push_back(razao(va[k], vb[k]));
                return v;
            };
            const std::vector<double> hr = razoes(kHost, kRef);
            const auto [menor, maior] = std::minmax_element(hr.begin(), hr.end());
            std::printf("%-52s %9.1f %9.1f %6.2f %5.2f-%5.2f | %9.1f %10.2f %9.2f\n", nome,
                        mediana(valores(kHost)), mediana(valores(kRef)), mediana(hr), *menor,
                        *maior, mediana(valores(kPiso)), mediana(razoes(kHost, kPiso)),
                        mediana(razoes(kPiso, kRef)));
        };
        imprime(l.nome, l.figura);
        if (l.args.contains(QStringLiteral("--gap-us"))) imprime("same: p99 (us)", "p99");
        std::fflush(stdout);
    }
    encerra();
    return falhas ? 1 : 0;
}
