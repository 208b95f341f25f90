#include <QApplication>
#include <QGuiApplication>
#include <QLocale>

#include "console/frm_terminal_qt.h"
#include "console/traducao_qt.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The desktop entry the desktop knows the window by (pdvhost.desktop: its
    // name, "Varnello - VT100" as the title bar has it, and its icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("pdvhost"));
    instalaTraducaoQt(QLocale::system());
    FrmTerminal janela;
    janela.show();
    return QApplication::exec();
}
