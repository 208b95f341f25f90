// Appending sale records to the window's log: the cost of one append with a
// short log and with a long one. An append should cost the size of the entry,
// not the size of the log, so both figures should be about the same.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "console/frm_terminal_qt.h"

namespace {

// A typical record: five lines, CR LF, a description with Windows-1252 letters.
constexpr const char* kRegistro =
    "VENDA FINALIZADA\r\n"
    "PRODUTO:P\xC3O FRANC\xCAS\r\n"
    "VALOR :14,90\r\n"
    "QTD:1,234\r\n"
    "-------------------------------\r\n";

long memoriaKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& linha : f.readAll().split('\n')) {
        if (linha.startsWith("VmRSS:")) return linha.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

/// Milliseconds per append over `vezes` appends; with `comEventos` the event
/// loop runs after each one, as it does between two notifications (the box is
/// laid out and painted again).
double msPorEntrada(FrmTerminal& janela, int vezes, bool comEventos) {
    QElapsedTimer relogio;
    relogio.start();
    for (int i = 0; i < vezes; ++i) {
        janela.anexaLog(kRegistro);
        if (comEventos) QCoreApplication::processEvents();
    }
    return static_cast<double>(relogio.nsecsElapsed()) / 1e6 / vezes;
}

void enche(FrmTerminal& janela, int ate, int& entradas) {
    while (entradas < ate) {
        janela.anexaLog(kRegistro);
        ++entradas;
        if (entradas % 10000 == 0) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    constexpr int kLote = 1000;
    constexpr int kLoteComEventos = 200;
    constexpr int kVezes = 7;
    constexpr int kLoteVez = 200;
    std::printf("log append, %zu-byte sale record\n", std::string(kRegistro).size());

    // A window with a short log and one with a long log, side by side.
    FrmTerminal curta, longa;
    int entradas[2] = {0, 0};
    double primeiro = 0;
    for (auto [janela, tamanho, n] : {std::tuple{&curta, 1000, 0}, std::tuple{&longa, 200000, 1}}) {
        janela->show();
        QCoreApplication::processEvents();
        QElapsedTimer relogio;
        relogio.start();
        enche(*janela, tamanho, entradas[n]);
        const double enchimento = static_cast<double>(relogio.elapsed());
        const std::size_t bytes = janela->textoLog().size();
        const long rss = memoriaKb();
        const double so = msPorEntrada(*janela, kLote, false);
        const double comEventos = msPorEntrada(*janela, kLoteComEventos, true);
        entradas[n] += kLote + kLoteComEventos;
        std::printf(
            "at %6d entries (%9zu bytes): %.4f ms per append, %.4f ms with the event loop "
            "after each; filled in %.0f ms; RSS %ld kB\n",
            tamanho, bytes, so, comEventos, enchimento, rss);
        if (primeiro == 0) {
            primeiro = so;
        } else {
            std::printf("growth (ms per append at %d / at 1000): %.2f\n", tamanho, so / primeiro);
        }
    }

    // The same growth from batches taken in turns on the two logs, so that a
    // machine that slows down or speeds up meanwhile moves both sides alike.
    std::vector<double> razoes;
    for (int vez = 0; vez < kVezes; ++vez) {
        const double c = msPorEntrada(curta, kLoteVez, false);
        const double l = msPorEntrada(longa, kLoteVez, false);
        razoes.push_back(l / c);
    }
    std::sort(razoes.begin(), razoes.end());
    std::printf(
        "growth in turns (%d batches of %d appends on each log, the short one ending at %d "
        "entries): %.2f (%.2f to %.2f)\n",
        kVezes, kLoteVez, entradas[0] + kVezes * kLoteVez, razoes[razoes.size() / 2],
        razoes.front(), razoes.back());
    return 0;
}
