#include <QApplication>
#include <QLocale>

#include "console/frm_terminal_qt.h"
#include "console/traducao_qt.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    instalaTraducaoQt(QLocale::system());
    FrmTerminal janela;
    janela.show();
    return QApplication::exec();
}
