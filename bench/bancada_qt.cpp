// pdvhost_bancada: the host's window on a bench, for measurements from
// outside. It opens the real window, types the port (a free one unless given),
// ticks printing when asked, presses "Inicia" and prints the port. Every
// --status-s seconds, and once more when it is ended by SIGINT or SIGTERM, it
// prints its resident memory and what the log holds: bytes, sale records,
// error entries and refusal entries. With --log-file it writes the log's
// exact bytes there when it ends.

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "console/frm_terminal_qt.h"

namespace {

// Element 0 is read by the notifier in main and element 1 is written by the signal handler; both
// stay -1 until main creates the pair.
int pipeSinal[2] = {-1, -1};

// A signal can interrupt the program at any instruction, so the handler only calls write, which is
// async-signal-safe. The byte wakes the event loop, and the real shutdown work runs there.
void aoSinal(int) {
    const char c = 1;
    (void)!::write(pipeSinal[1], &c, 1);
}

// Returns kilobytes as the kernel reports them, or -1 when the file cannot be read or has no VmRSS
// line.
long rssKb() {
    std::ifstream f("/proc/self/status");
    std::string linha;
    while (std::getline(f, linha)) {
        // The 6 skips "VmRSS:"; strtol then passes over the blanks and stops at the unit, so
        // "VmRSS:   5120 kB" gives 5120.
        if (linha.rfind("VmRSS:", 0) == 0) return std::strtol(linha.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Counts matches that do not overlap: "aa" in "aaaa" is found at 0 and 2, giving 2. The pattern
// must not be empty, or the search would never advance.
std::size_t conta(std::string_view texto, std::string_view padrao) {
    std::size_t n = 0;
    for (std::size_t p = texto.find(padrao); p != std::string_view::npos;
         p = texto.find(padrao, p + padrao.size())) {
        ++n;
    }
    return n;
}

void status(const FrmTerminal& janela, const QElapsedTimer& relogio, const char* quando) {
    // One copy serves every figure, so the size and the three counts describe the same moment. The
    // patterns are matched as Windows-1252 bytes (\xE3 is the a with tilde), and a refusal is not
    // counted among the errors, because "recusada" stands where the error pattern needs the colon.
    const std::string log = janela.textoLog();
    std::printf("%s t=%.0fs rss_kb=%ld log_bytes=%zu records=%zu errors=%zu refusals=%zu\n", quando,
                static_cast<double>(relogio.elapsed()) / 1000.0, rssKb(), log.size(),
                conta(log, "VENDA FINALIZADA\r\nPRODUTO:"), conta(log, "\r\nERRO\r\nConex\xE3o: "),
                conta(log, "\r\nERRO\r\nConex\xE3o recusada: "));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int porta = 0;
    std::string impressao;
    int statusS = 60;
    std::string arquivoLog;
    // An option given last without its value fails its test and ends in the usage message.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--port" && i + 1 < argc) {
            porta = std::atoi(argv[++i]);
        } else if (a == "--print" && i + 1 < argc) {
            impressao = argv[++i];
        } else if (a == "--status-s" && i + 1 < argc) {
            statusS = std::atoi(argv[++i]);
        } else if (a == "--log-file" && i + 1 < argc) {
            arquivoLog = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: pdvhost_bancada [--port N] [--print serial0|serial1|parallel] "
                         "[--status-s S] [--log-file PATH]\n");
            return 2;
        }
    }
    // The block's end closes the probing server, which frees the port before the window listens on
    // it.
    if (porta == 0) {
        QTcpServer livre;
        if (!livre.listen(QHostAddress::AnyIPv4, 0)) return 1;
        porta = livre.serverPort();
    }

    FrmTerminal janela;
    janela.show();
    janela.findChild<QLineEdit*>(QStringLiteral("VPorta"))->setText(QString::number(porta));
    if (!impressao.empty()) {
        const char* nome = impressao == "serial0"    ? "optImprimirSerial"
                           : impressao == "parallel" ? "optImprimirParalela"
                                                     : "optImprimirSerial1";
        janela.findChild<QRadioButton*>(QString::fromLatin1(nome))->setChecked(true);
        janela.findChild<QCheckBox*>(QStringLiteral("chkimprimir"))->setChecked(true);
    }
    // click() runs directly connected slots before it returns, so the listening port can be
    // checked on the next line.
    janela.findChild<QPushButton*>(QStringLiteral("btIniciar"))->click();
    if (janela.sockets().portaEscuta() == 0) {
        std::fprintf(stderr, "pdvhost_bancada: not listening on port %d\n", porta);
        return 1;
    }
    // eco_bench searches the output for "listening port=" and digits, so this wording must stay,
    // and the flush lets it through a pipe at once.
    std::printf("listening port=%d pid=%d\n", porta, static_cast<int>(::getpid()));
    std::fflush(stdout);

    QElapsedTimer relogio;
    relogio.start();
    // The pair must exist before the handlers are installed, since the handler writes to it.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pipeSinal) != 0) return 1;
    struct sigaction sa{};
    sa.sa_handler = aoSinal;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    QSocketNotifier sinal(pipeSinal[0], QSocketNotifier::Read);
    QObject::connect(&sinal, &QSocketNotifier::activated, &app, [&] {
        status(janela, relogio, "end");
        if (!arquivoLog.empty()) {
            // Binary mode keeps the bytes as they are, and the temporary stream is flushed and
            // closed at the end of this statement, before the window closes.
            std::ofstream(arquivoLog, std::ios::binary) << janela.textoLog();
        }
        janela.close();
        QApplication::quit();
    });
    QTimer periodico;
    QObject::connect(&periodico, &QTimer::timeout, &app,
                     [&] { status(janela, relogio, "status"); });
    // Zero or a negative value leaves the timer stopped, so only the start and end lines are
    // printed.
    if (statusS > 0) periodico.start(statusS * 1000);
    status(janela, relogio, "start");
    return QApplication::exec();
}
