// A keystroke's echo through the real window (offscreen), against a bare epoll
// server that answers the same keys with one read and one write, both driven
// by the same key latency client in the same run. Operators log in first, then
// each terminal alternates "1" and BS at the product prompt and waits for each
// echo. Prints host, reference and ratio for each figure.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <map>
#include <string>

#include "console/frm_terminal_qt.h"

namespace {

/// A port nobody uses on any address right now (the host listens on every
/// IPv4 address, and a client bound to 127.0.0.N holds its port on that one).
quint16 portaLivre() {
    QTcpServer s;
    s.listen(QHostAddress::AnyIPv4, 0);
    return s.serverPort();
}

/// Runs the client with `args` while the window's event loop goes on, and
/// returns its figures by name (p50, p99, keys/s, ...); empty when it failed.
std::map<std::string, double> rodaCliente(const QStringList& args) {
    QProcess cliente;
    QEventLoop espera;
    QObject::connect(&cliente, &QProcess::finished, &espera, &QEventLoop::quit);
    QTimer::singleShot(180000, &espera, &QEventLoop::quit);
    cliente.start(QStringLiteral(PDV_KEYLAT), args);
    espera.exec();
    std::map<std::string, double> r;
    if (cliente.state() != QProcess::NotRunning) {
        cliente.kill();
        cliente.waitForFinished();
        std::fprintf(stderr, "keylat %s: no answer in time\n", qPrintable(args.join(' ')));
        return r;
    }
    const QString saida = QString::fromUtf8(cliente.readAllStandardOutput());
    if (cliente.exitCode() != 0) {
        std::fprintf(stderr, "keylat %s failed: %s%s\n", qPrintable(args.join(' ')),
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

/// Waits, with the event loop running, until something accepts on `porta`.
bool esperaEscuta(quint16 porta) {
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < 10000) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, porta);
        if (s.waitForConnected(200)) return true;
        QEventLoop pausa;
        QTimer::singleShot(50, &pausa, &QEventLoop::quit);
        pausa.exec();
    }
    return false;
}

struct Linha {
    const char* nome;
    QStringList args;  // after the port
    const char* figura;
    bool maiorMelhor;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Keys per terminal for the paced run (about 20 keys a second each).
    const int teclasRitmadas = argc > 1 ? std::atoi(argv[1]) : 400;

    FrmTerminal janela;
    janela.show();
    const quint16 portaHost = portaLivre();
    janela.findChild<QLineEdit*>(QStringLiteral("VPorta"))->setText(QString::number(portaHost));
    // The host remembers a slot for every address that connects: nothing but
    // the 32 terminals of the client connects to it.
    auto* iniciar = janela.findChild<QPushButton*>(QStringLiteral("btIniciar"));
    iniciar->click();
    if (iniciar->text() != QStringLiteral("Termina")) {
        std::fprintf(stderr, "the host does not listen on port %u: %s\n", portaHost,
                     janela.textoLog().c_str());
        return 1;
    }

    const quint16 portaRef = portaLivre();
    QProcess referencia;
    referencia.start(QStringLiteral(PDV_ECHO_BASELINE), {QString::number(portaRef)});
    if (!referencia.waitForStarted() || !esperaEscuta(portaRef)) {
        std::fprintf(stderr, "the reference does not listen\n");
        return 1;
    }

    const Linha linhas[] = {
        {"32 terminals at ~20 keys/s each, jittered: p50 (us)",
         {QStringLiteral("32"), QString::number(teclasRitmadas), QStringLiteral("--gap-us"),
          QStringLiteral("50000")},
         "p50",
         false},
        {"32 terminals unpaced: keys/s",
         {QStringLiteral("32"), QStringLiteral("3000")},
         "keys/s",
         true},
        {"1 terminal unpaced: p50 (us)",
         {QStringLiteral("1"), QStringLiteral("20000")},
         "p50",
         false},
    };
    std::printf("%-52s %10s %10s %7s\n", "figure", "host", "reference", "ratio");
    int falhas = 0;
    for (const Linha& l : linhas) {
        const QStringList ref = QStringList{QString::number(portaRef)} + l.args;
        const QStringList host = QStringList{QString::number(portaHost)} + l.args +
                                 QStringList{QStringLiteral("--login")};
        const auto r = rodaCliente(ref);
        const auto h = rodaCliente(host);
        if (r.empty() || h.empty()) {
            ++falhas;
            continue;
        }
        auto imprime = [&](const char* nome, const char* figura) {
            const double vh = h.at(figura), vr = r.at(figura);
            std::printf("%-52s %10.1f %10.1f %7.2f\n", nome, vh, vr, vr > 0 ? vh / vr : 0.0);
        };
        imprime(l.nome, l.figura);
        if (std::string(l.figura) == "p50" && l.args.contains(QStringLiteral("--gap-us"))) {
            imprime("same: p99 (us)", "p99");
        }
        std::fflush(stdout);
    }
    referencia.kill();
    referencia.waitForFinished();
    janela.close();
    return falhas ? 1 : 0;
}
