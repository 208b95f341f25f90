#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "apoio.h"

namespace {

QString utf8(const char* s) { return QString::fromUtf8(s); }

/// Under the tests' Wayland compositor (weston, headless) there is no input
/// device, and Qt 6.4 crashes at a key pressed into a text box there (its
/// input method asks the missing keyboard); the key tests run everywhere else.
bool semTeclado() { return QGuiApplication::platformName().startsWith(QStringLiteral("wayland")); }

// The labels as the people at the counters know them, misspellings and all.
TEST(Janela, MantidoDePropositoSimuldorESemprena) {
    apoio::Host h;
    EXPECT_EQ(h.controle<QLabel>("Label2")->text(), utf8("Simuldor de Impress\u00e3o"));
    EXPECT_EQ(h.controle<QLabel>("Label8")->text(),
              utf8("* Balan\u00e7a semprena na interface serial 0"));
}

TEST(Janela, AoAbrirMostraOsTextosDoInicio) {
    apoio::Host h;
    EXPECT_EQ(h.janela.windowTitle(), utf8("Varnello - VT100   Vers\u00e3o 1.0"));

    struct Caso {
        const char* nome;
        const char* texto;
    };
    const Caso botoes[] = {
        {"btIniciar", "Inicia"},
        {"BtSair", "Sair"},
        {"chkimprimir", "Imprimir"},
        {"optImprimirSerial", "Serial 0"},
        {"optImprimirSerial1", "Serial 1"},
        {"optImprimirParalela", "Paralela"},
    };
    for (const Caso& c : botoes) {
        auto* b = h.controle<QAbstractButton>(c.nome);
        ASSERT_NE(b, nullptr) << c.nome;
        EXPECT_EQ(b->text(), utf8(c.texto)) << c.nome;
    }
    const Caso rotulos[] = {
        {"Label1", "Porta:"},
        {"Label2", "Simuldor de Impress\u00e3o"},
        {"Label3", "IP's Conectados:"},
        {"Label8", "* Balan\u00e7a semprena na interface serial 0"},
    };
    for (const Caso& c : rotulos) {
        auto* l = h.controle<QLabel>(c.nome);
        ASSERT_NE(l, nullptr) << c.nome;
        EXPECT_EQ(l->text(), utf8(c.texto)) << c.nome;
    }
    for (const char* nome : {"Label4", "Label5", "Label6", "Label7"}) {
        ASSERT_NE(h.controle<QLabel>(nome), nullptr) << nome;
        EXPECT_FALSE(h.controle<QLabel>(nome)->text().isEmpty()) << nome;
    }
    ASSERT_NE(h.controle<QLabel>("Picture1"), nullptr);
    EXPECT_FALSE(h.controle<QLabel>("Picture1")->pixmap().isNull());

    EXPECT_EQ(h.vPorta()->text(), utf8("1001"));
    EXPECT_EQ(h.controle<QListWidget>("VConectados")->count(), 0);
    EXPECT_TRUE(h.controle<QPlainTextEdit>("Text1")->toPlainText().isEmpty());
    EXPECT_EQ(h.janela.textoLog(), "");
}

TEST(Janela, OpcoesDeImpressaoDoInicioEGrupoExclusivo) {
    apoio::Host h;
    auto* serial0 = h.controle<QRadioButton>("optImprimirSerial");
    auto* serial1 = h.controle<QRadioButton>("optImprimirSerial1");
    auto* paralela = h.controle<QRadioButton>("optImprimirParalela");
    EXPECT_FALSE(h.controle<QCheckBox>("chkimprimir")->isChecked());
    EXPECT_EQ(h.janela.destinoImpressao(), DestinoImpressao::Nenhum);
    EXPECT_TRUE(serial1->isChecked());
    EXPECT_FALSE(serial0->isChecked());
    EXPECT_FALSE(paralela->isChecked());

    // Any state but unticked counts as ticked.
    h.controle<QCheckBox>("chkimprimir")->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(h.janela.destinoImpressao(), DestinoImpressao::Serial1);
    paralela->click();
    EXPECT_EQ(h.janela.destinoImpressao(), DestinoImpressao::Paralela);
    EXPECT_FALSE(serial1->isChecked());
    serial0->click();
    EXPECT_EQ(h.janela.destinoImpressao(), DestinoImpressao::Serial0);
    EXPECT_FALSE(paralela->isChecked());
    h.controle<QCheckBox>("chkimprimir")->setCheckState(Qt::Unchecked);
    EXPECT_EQ(h.janela.destinoImpressao(), DestinoImpressao::Nenhum);
}

TEST(Janela, ControlesNaOrdemDeCriacaoENasPosicoes) {
    apoio::Host h;
    QStringList ordem;
    for (QObject* filho : h.janela.children()) {
        if (filho->isWidgetType() || filho->objectName() == QStringLiteral("Timer1")) {
            ordem << filho->objectName();
        }
    }
    const QStringList esperada = {"optImprimirSerial1",
                                  "chkimprimir",
                                  "optImprimirParalela",
                                  "optImprimirSerial",
                                  "btIniciar",
                                  "Picture1",
                                  "Text1",
                                  "VConectados",
                                  "Timer1",
                                  "BtSair",
                                  "VPorta",
                                  "Label8",
                                  "Label7",
                                  "Label6",
                                  "Label5",
                                  "Label4",
                                  "Label2",
                                  "Label3",
                                  "Label1"};
    EXPECT_EQ(ordem, esperada);

    // Twips divided by 15: left, top, width, height in logical pixels.
    struct Caso {
        const char* nome;
        QRect geometria;
    };
    const Caso casos[] = {
        {"btIniciar", {8, 32, 105, 33}},    {"BtSair", {120, 32, 105, 33}},
        {"VPorta", {59, 5, 49, 24}},        {"Text1", {344, 88, 329, 260}},
        {"VConectados", {8, 88, 329, 260}}, {"optImprimirSerial1", {504, 24, 67, 13}},
    };
    for (const Caso& c : casos) {
        auto* w = h.controle<QWidget>(c.nome);
        ASSERT_NE(w, nullptr) << c.nome;
        EXPECT_EQ(w->geometry(), c.geometria) << c.nome;
    }
    // Labels that size themselves to their text keep their top-left corner.
    for (auto [nome, canto] :
         {std::pair{"Label1", QPoint(11, 8)}, std::pair{"Label2", QPoint(344, 72)},
          std::pair{"Label3", QPoint(8, 72)}}) {
        auto* l = h.controle<QLabel>(nome);
        ASSERT_NE(l, nullptr) << nome;
        EXPECT_EQ(l->pos(), canto) << nome;
        EXPECT_EQ(l->size(), l->sizeHint()) << nome;
    }
    // The scale note keeps its corner when an Arial-metric font draws it; in a
    // wider font (DejaVu Sans alone) its text runs further than the window,
    // so it ends where the log box ends instead.
    auto* nota = h.controle<QLabel>("Label8");
    ASSERT_NE(nota, nullptr);
    const QString familia = QFontInfo(nota->font()).family();
    const bool metricaArial =
        QStringList{"Arial", "Liberation Sans", "Arimo", "Nimbus Sans"}.contains(
            familia, Qt::CaseInsensitive);
    EXPECT_EQ(nota->y(), 48);
    EXPECT_EQ(nota->size(), nota->sizeHint());
    if (metricaArial) {
        EXPECT_EQ(nota->pos(), QPoint(408, 48)) << familia.toStdString();
    } else {
        EXPECT_LE(nota->geometry().right(), 672) << familia.toStdString();
        EXPECT_GE(nota->x(), 344) << familia.toStdString();
    }
    // The picture sizes itself to the logo, from its own top-left corner.
    auto* logo = h.controle<QLabel>("Picture1");
    EXPECT_EQ(logo->pos(), QPoint(568, 352));
    EXPECT_EQ(logo->size(), QSize(104, 56));
    EXPECT_EQ(logo->pixmap().deviceIndependentSize(), QSizeF(104, 56));

    auto* timer = h.janela.findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_TRUE(timer->isActive());
}

TEST(Janela, MolduraSemMaximizarETamanhoExterno) {
    apoio::Host h;
    ASSERT_TRUE(apoio::mostraNaMoldura(h.janela));
    EXPECT_FALSE(h.janela.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(h.janela.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // The designed outer size, frame included; a frame too tall or too wide
    // for the controls makes the window grow just enough to hold them all.
    const QRect controles = h.janela.childrenRect();
    const QRect janela = h.janela.frameGeometry();
    const QRect cliente = h.janela.geometry();
    const int lados = janela.width() - cliente.width(), alto = janela.height() - cliente.height();
    EXPECT_EQ(janela.size(), QSize(std::max(682, controles.right() + 1 + lados),
                                   std::max(447, controles.bottom() + 1 + alto)));
    EXPECT_EQ(h.janela.palette().color(QPalette::Window), QColor(Qt::white));
}

TEST(Janela, OperacoesLeemOsControlesEmWindows1252) {
    apoio::Host h;
    h.vPorta()->setText(utf8(" 80.5a\u00e7"));
    EXPECT_EQ(h.janela.textoPorta(), " 80.5a\xE7");

    h.janela.defineCaptionIniciar("Termina");
    EXPECT_EQ(h.btIniciar()->text(), utf8("Termina"));
    EXPECT_EQ(h.janela.captionIniciar(), "Termina");

    h.janela.adicionaConectado("127.0.0.2 - 1");
    h.janela.adicionaConectado("Conex\xE3o - 2");
    EXPECT_EQ(h.conectados(), (std::vector<std::string>{"127.0.0.2 - 1", "Conex\u00e3o - 2"}));
    h.janela.limpaConectados();
    EXPECT_TRUE(h.conectados().empty());
}

TEST(Janela, LeitorDeTelaDizONomeEOPapelDeCadaControle) {
    // What a screen reader hears of each control: the boxes are named by the
    // label a sighted person reads beside them, the logo by what it shows.
    apoio::Host h;
    struct Caso {
        const char* nome;
        QAccessible::Role papel;
        const char* falado;
    };
    const Caso casos[] = {
        {"VPorta", QAccessible::EditableText, "Porta:"},
        {"btIniciar", QAccessible::Button, "Inicia"},
        {"BtSair", QAccessible::Button, "Sair"},
        {"chkimprimir", QAccessible::CheckBox, "Imprimir"},
        {"optImprimirSerial", QAccessible::RadioButton, "Serial 0"},
        {"optImprimirSerial1", QAccessible::RadioButton, "Serial 1"},
        {"optImprimirParalela", QAccessible::RadioButton, "Paralela"},
        {"VConectados", QAccessible::List, "IP's Conectados:"},
        {"Text1", QAccessible::EditableText, "Simuldor de Impress\u00e3o"},
        {"Picture1", QAccessible::Graphic, "Logotipo VT100 Ponto de Venda"},
        {"Label1", QAccessible::StaticText, "Porta:"},
        {"Label2", QAccessible::StaticText, "Simuldor de Impress\u00e3o"},
        {"Label3", QAccessible::StaticText, "IP's Conectados:"},
        {"Label8", QAccessible::StaticText, "* Balan\u00e7a semprena na interface serial 0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto* w = h.controle<QWidget>(c.nome);
        ASSERT_NE(w, nullptr);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), c.papel);
        EXPECT_EQ(a->text(QAccessible::Name), utf8(c.falado));
    }
    for (const char* nome : {"Label4", "Label5", "Label6", "Label7"}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(h.controle<QWidget>(nome));
        ASSERT_NE(a, nullptr) << nome;
        EXPECT_EQ(a->text(QAccessible::Name), h.controle<QLabel>(nome)->text()) << nome;
    }

    // Each box's label says whom it labels.
    for (auto [rotulo, caixa] : {std::pair{"Label1", "VPorta"}, std::pair{"Label3", "VConectados"},
                                 std::pair{"Label2", "Text1"}}) {
        EXPECT_EQ(h.controle<QLabel>(rotulo)->buddy(), h.controle<QWidget>(caixa)) << rotulo;
    }

    // The button's name follows its caption.
    h.janela.defineCaptionIniciar("Termina");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(h.btIniciar())->text(QAccessible::Name),
              utf8("Termina"));
}

TEST(Janela, EnterNaPortaApertaIniciaETermina) {
    if (semTeclado()) GTEST_SKIP() << "the test compositor has no keyboard";
    // Enter in the port box does what the button beside it says, as a form's
    // default button: the keypad's Enter too.
    for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(tecla == Qt::Key_Return ? "Return" : "Enter");
        apoio::Host h;
        h.vPorta()->setText(QString::number(h.porta));
        QTest::keyClick(h.vPorta(), tecla);
        ASSERT_EQ(h.btIniciar()->text(), utf8("Termina"));
        apoio::Terminal t{apoio::loopback(2)};
        ASSERT_TRUE(t.conecta(h.porta));
        EXPECT_TRUE(t.esperaFim(apoio::kPromptOperador));

        QTest::keyClick(h.vPorta(), tecla);
        EXPECT_EQ(h.btIniciar()->text(), utf8("Inicia"));
        EXPECT_TRUE(t.esperaFechado());
        EXPECT_TRUE(h.conectados().empty());
    }
}

TEST(Janela, TabSegueAOrdemDeLeituraESaiDoLog) {
    if (semTeclado()) GTEST_SKIP() << "the test compositor has no keyboard";
    apoio::Host h;
    ASSERT_TRUE(apoio::mostraAtiva(h.janela));
    auto foco = [] {
        QWidget* w = QApplication::focusWidget();
        return w != nullptr ? w->objectName().toStdString() : std::string("(none)");
    };
    auto tecla = [&foco](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        return foco();
    };
    // The port box has the focus when the window opens; Tab then goes the
    // way the window reads: the port's buttons, the print options, the list,
    // the log, and back to the port. The three options are one stop, at the
    // selected one; Shift+Tab goes the other way.
    const std::vector<std::string> ordem = {
        "VPorta",      "btIniciar", "BtSair", "chkimprimir", "optImprimirSerial1",
        "VConectados", "Text1",     "VPorta"};
    std::vector<std::string> visitados = {foco()};
    for (std::size_t i = 1; i < ordem.size(); ++i) visitados.push_back(tecla(Qt::Key_Tab));
    EXPECT_EQ(visitados, ordem);
    std::vector<std::string> deVolta = {foco()};
    for (std::size_t i = 1; i < ordem.size(); ++i) {
        deVolta.push_back(tecla(Qt::Key_Backtab, Qt::ShiftModifier));
    }
    EXPECT_EQ(deVolta, std::vector<std::string>(ordem.rbegin(), ordem.rend()));

    // Inside the options the arrows choose; the stop is then the chosen one.
    h.controle<QWidget>("optImprimirSerial1")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(tecla(Qt::Key_Left), "optImprimirSerial");
    EXPECT_TRUE(h.controle<QRadioButton>("optImprimirSerial")->isChecked());
    EXPECT_EQ(tecla(Qt::Key_Tab), "VConectados");
    EXPECT_EQ(tecla(Qt::Key_Backtab, Qt::ShiftModifier), "optImprimirSerial");

    // In the log Tab is no character: it moves on, and the log stays as it
    // was; what is typed there still goes in.
    h.janela.anexaLog("A\r\n");
    auto* log = h.controle<QPlainTextEdit>("Text1");
    log->setFocus(Qt::OtherFocusReason);
    log->moveCursor(QTextCursor::End);
    QTest::keyClicks(log, "nota");
    EXPECT_EQ(tecla(Qt::Key_Tab), "VPorta");
    EXPECT_EQ(h.janela.textoLog(), "A\r\nnota");
    EXPECT_EQ(log->toPlainText(), utf8("A\nnota"));
}

TEST(Janela, ListaDeConectadosGuardaAsUltimas1000Linhas) {
    // A line per accepted connection, the oldest dropped past 1,000: an
    // address that keeps connecting and hanging up cannot make the list, and
    // each new connection with it, cost more and more.
    apoio::Host h;
    auto* lista = h.controle<QListWidget>("VConectados");
    for (int i = 1; i <= 1000; ++i) h.janela.adicionaConectado("127.0.0.2 - " + std::to_string(i));
    ASSERT_EQ(lista->count(), 1000);
    EXPECT_EQ(lista->item(0)->text(), utf8("127.0.0.2 - 1"));
    h.janela.adicionaConectado("127.0.0.3 - 2");
    EXPECT_EQ(lista->count(), 1000);
    EXPECT_EQ(lista->item(0)->text(), utf8("127.0.0.2 - 2"));
    EXPECT_EQ(lista->item(998)->text(), utf8("127.0.0.2 - 1000"));
    EXPECT_EQ(lista->item(999)->text(), utf8("127.0.0.3 - 2"));
    for (int i = 0; i < 500; ++i) h.janela.adicionaConectado("127.0.0.4 - 3");
    EXPECT_EQ(lista->count(), 1000);
    EXPECT_EQ(lista->item(0)->text(), utf8("127.0.0.2 - 502"));
    EXPECT_EQ(lista->item(999)->text(), utf8("127.0.0.4 - 3"));
    h.janela.limpaConectados();
    EXPECT_EQ(lista->count(), 0);
}

TEST(Janela, ListaDeConectadosMostraALinhaMaisNova) {
    // The box shows about 17 lines: each new connection past them scrolls the
    // list to its line, shown on screen as the last one.
    apoio::Host h;
    h.janela.show();
    auto* lista = h.controle<QListWidget>("VConectados");
    for (int i = 1; i <= 40; ++i) {
        h.janela.adicionaConectado("127.0.0." + std::to_string(i + 1) + " - " + std::to_string(i));
        const QRect linha = lista->visualItemRect(lista->item(lista->count() - 1));
        ASSERT_TRUE(lista->viewport()->rect().contains(linha)) << "line " << i;
    }
    EXPECT_FALSE(lista->viewport()->rect().intersects(lista->visualItemRect(lista->item(0))));
}

// The window has one size: a maximise button that a window decoration shows
// anyway (Qt's own does under Wayland) leaves it as it was.
TEST(Janela, MaximizarNaoMudaATamanho) {
    // Under Wayland, Qt answers the compositor's maximised size with the
    // window's fixed one, which weston takes as a protocol error and ends the
    // connection; GNOME's compositor offers no maximising to a window of one
    // size, so there the button does nothing.
    if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
        GTEST_SKIP() << "weston ends a client that keeps its size when maximised";
    }
    apoio::Host h;
    ASSERT_TRUE(apoio::mostraNaMoldura(h.janela));
    const QSize antes = h.janela.size();
    h.janela.showMaximized();
    apoio::espera([] { return false; }, 300);  // the window system's answer
    EXPECT_FALSE(h.janela.isMaximized());
    EXPECT_EQ(h.janela.size(), antes);
}

}  // namespace
