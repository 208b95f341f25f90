// Appending sale records to the window's log, and typing into it: the cost of
// one append and of one typed key with a short log and with a long one. Both
// should cost the size of what changes, not the size of the log, so the two
// logs' figures should be about the same.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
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

/// Microseconds of one key typed into the log box, the median of `vezes`
/// keys: the box takes the key, inserts its character and the log mirrors the
/// edit. A key costs the box the layout of the block it lands in, so the keys
/// at the end of the log each follow one more record, untimed: with five
/// lines a record and 46 to a block, 46 keys meet the last block at each of
/// its fills once, whatever the length of the log. The keys in the middle of
/// the log land in one full block. With `comEventos` the event loop runs after
/// each key and is timed with it.
double usPorTecla(FrmTerminal& janela, bool noMeio, bool comEventos, int vezes) {
    auto* caixa = janela.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    if (noMeio) {
        QTextCursor c = caixa->textCursor();
        c.setPosition(caixa->document()->characterCount() / 2);
        caixa->setTextCursor(c);
    }
    std::vector<double> tempos;
    QElapsedTimer relogio;
    for (int i = 0; i < vezes; ++i) {
        if (!noMeio) {
            janela.anexaLog(kRegistro);
            caixa->moveCursor(QTextCursor::End);
        }
        QCoreApplication::processEvents();
        QKeyEvent aperta(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent solta(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        relogio.start();
        QCoreApplication::sendEvent(caixa, &aperta);
        QCoreApplication::sendEvent(caixa, &solta);
        if (comEventos) QCoreApplication::processEvents();
        tempos.push_back(static_cast<double>(relogio.nsecsElapsed()) / 1e3);
    }
    QCoreApplication::processEvents();
    // The appends that follow go to a log whose cursor follows its end.
    caixa->moveCursor(QTextCursor::End);
    std::sort(tempos.begin(), tempos.end());
    return tempos[tempos.size() / 2];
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
    // Typed keys at the end and in the middle, each alone and with the event
    // loop after it, in each log.
    constexpr int kTeclas = 46;
    constexpr std::pair<bool, bool> kTeclaComo[4] = {
        {false, false}, {false, true}, {true, false}, {true, true}};
    double teclas[2][4] = {};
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
        // Typed keys before the appends below, from `tamanho` entries on.
        for (int k = 0; k < 4; ++k) {
            const auto [noMeio, comEventos] = kTeclaComo[k];
            teclas[n][k] = usPorTecla(*janela, noMeio, comEventos, kTeclas);
            if (!noMeio) entradas[n] += kTeclas;
        }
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

    for (int k = 0; k < 4; ++k) {
        const auto [noMeio, comEventos] = kTeclaComo[k];
        std::printf(
            "typed key %s of the log%s (median of %d): %.1f us from 1000 entries, %.1f us from "
            "200000; long / short %.2f\n",
            noMeio ? "in the middle" : "at the end", comEventos ? ", event loop after each" : "",
            kTeclas, teclas[0][k], teclas[1][k], teclas[1][k] / teclas[0][k]);
    }
    return 0;
}
