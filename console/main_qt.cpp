#include <QApplication>

#include "console/frm_terminal_qt.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FrmTerminal janela;
    janela.show();
    return QApplication::exec();
}
