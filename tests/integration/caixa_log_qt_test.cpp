#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <string>
#include <string_view>
#include <vector>

#include "apoio.h"
#include "console/salva_log_qt.h"
#include "tests/common/registro_venda.h"

namespace {

/// Warnings of the log box, which it gives when its kept counts disagree
/// with the box and it reads the whole box again; other messages go on to
/// the handler that was there before.
std::vector<std::string> avisosDaCaixa;
QtMessageHandler tratadorAnterior = nullptr;

void guardaAvisos(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
    if (tipo == QtWarningMsg && texto.startsWith(QStringLiteral("log box:"))) {
        avisosDaCaixa.push_back(texto.toStdString());
    } else if (tratadorAnterior != nullptr) {
        tratadorAnterior(tipo, contexto, texto);
    }
}

class Log : public ::testing::Test {
protected:
    // Every edit of these tests must be carried by the kept counts, without
    // reading the box again.
    void SetUp() override {
        avisosDaCaixa.clear();
        tratadorAnterior = qInstallMessageHandler(guardaAvisos);
        // Qt's file dialog keeps the folder it last showed in the user's
        // settings: here in a folder of the test's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configuracao.path());
    }
    void TearDown() override {
        // A dialog writes the settings as it goes: before they point back.
        qDeleteAll(h.janela.findChildren<QFileDialog*>());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        qInstallMessageHandler(tratadorAnterior);
        EXPECT_TRUE(avisosDaCaixa.empty()) << avisosDaCaixa.front();
    }

    QPlainTextEdit* caixa() { return h.controle<QPlainTextEdit>("Text1"); }
    std::string mostrado() { return caixa()->toPlainText().toStdString(); }
    void cursorEm(int posicao) {
        QTextCursor c = caixa()->textCursor();
        c.setPosition(posicao);
        caixa()->setTextCursor(c);
    }
    void cursorNoFim() { caixa()->moveCursor(QTextCursor::End); }

    /// The dialog that asks where to save the log, while it is open.
    QFileDialog* dialogo() {
        QFileDialog* d = h.janela.findChild<QFileDialog*>();
        return d != nullptr && d->isVisible() ? d : nullptr;
    }
    /// Chooses `caminho` in the open dialog and accepts it, as the person would.
    void escolhe(const QString& caminho) {
        QFileDialog* d = dialogo();
        ASSERT_NE(d, nullptr);
        // The name box takes a chosen name only while it is not being typed in.
        if (QWidget* f = d->focusWidget()) f->clearFocus();
        d->selectFile(caminho);
        static_cast<QDialog*>(d)->accept();  // the dialog's own accept(), as its button calls it
    }
    /// The message box over the window with that name, while it is open.
    QMessageBox* mensagem(const char* nome) {
        auto* m = h.janela.findChild<QMessageBox*>(QString::fromLatin1(nome));
        return m != nullptr && m->isVisible() ? m : nullptr;
    }
    /// Lets the closed dialogs and boxes go.
    static void deixaFechar() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir configuracao;
    QTemporaryDir pasta;
    apoio::Host h;
};

/// The bytes of a file; "(none)" when there is no such file.
std::string leArquivo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return "(none)";
    return f.readAll().toStdString();
}

/// Types `texto` into `w` a key at a time, letters with accents too (the
/// key of a Latin-1 letter is the code of its capital).
void digita(QWidget* w, const QString& texto) {
    for (const QChar c : texto) {
        QTest::sendKeyEvent(QTest::Click, w, static_cast<Qt::Key>(c.toUpper().unicode()),
                            QString(c), Qt::NoModifier);
    }
}

/// The names a folder holds.
QStringList nomesEm(const QString& pasta) {
    return QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST_F(Log, EntradasGuardamOsBytesEAMostraConverte) {
    struct Caso {
        std::vector<std::string> entradas;
        std::string log;
        std::string mostrado;  // UTF-8
    };
    const Caso casos[] = {
        {{"\r\nERRO\r\nConex\xE3o: 1"}, "\r\nERRO\r\nConex\xE3o: 1", "\nERRO\nConex\u00e3o: 1"},
        // A CR at the end of one entry and an LF at the start of the next are one break.
        {{"a\r", "\nb"}, "a\r\nb", "a\nb"},
        // Lone CR and LF are kept as they are and shown as marks.
        {{"x\ry\nz"}, "x\ry\nz", "x\u240dy\u240az"},
        {{"VENDA FINALIZADA\r\n", "PRODUTO:P\xC3O FRANC\xCAS\r\n"},
         "VENDA FINALIZADA\r\nPRODUTO:P\xC3O FRANC\xCAS\r\n",
         "VENDA FINALIZADA\nPRODUTO:P\u00c3O FRANC\u00caS\n"},
    };
    for (const Caso& c : casos) {
        apoio::Host outro;
        for (const std::string& e : c.entradas) outro.janela.anexaLog(e);
        EXPECT_EQ(outro.janela.textoLog(), c.log);
        EXPECT_EQ(outro.controle<QPlainTextEdit>("Text1")->toPlainText().toStdString(), c.mostrado);
    }
}

TEST_F(Log, TextoDigitadoNoFimFicaEEntradasSeguemDepois) {
    h.janela.anexaLog("A\r\n");
    cursorNoFim();
    QTest::keyClicks(caixa(), "nota");
    QTest::keyClick(caixa(), Qt::Key_Return);
    QTest::keyClicks(caixa(), "x");
    QTest::keyClick(caixa(), Qt::Key_Return, Qt::ShiftModifier);  // still CR LF
    h.janela.anexaLog("B");
    EXPECT_EQ(h.janela.textoLog(), "A\r\nnota\r\nx\r\nB");
    EXPECT_EQ(mostrado(), "A\nnota\nx\nB");
}

TEST_F(Log, EdicoesNoMeioMapeiamAsQuebras) {
    h.janela.anexaLog("a\rb\r\num\r\ndois\r\n");  // box: "a␍b", "um", "dois", ""
    cursorEm(7);                                  // start of "dois"
    QTest::keyClicks(caixa(), "X");
    EXPECT_EQ(h.janela.textoLog(), "a\rb\r\num\r\nXdois\r\n");
    QTest::keyClick(caixa(), Qt::Key_Backspace);
    QTest::keyClick(caixa(), Qt::Key_Backspace);  // joins "um" and "dois"
    EXPECT_EQ(h.janela.textoLog(), "a\rb\r\numdois\r\n");

    QTextCursor c = caixa()->textCursor();
    c.setPosition(4);
    c.setPosition(6, QTextCursor::KeepAnchor);  // "um"
    caixa()->setTextCursor(c);
    QTest::keyClicks(caixa(), "Z");
    EXPECT_EQ(h.janela.textoLog(), "a\rb\r\nZdois\r\n");

    cursorNoFim();
    caixa()->insertPlainText(
        QString::fromUtf8("p\u00e1\u20ac\u03a9\np2"));  // Ω is not in the code page
    h.janela.anexaLog("fim");
    EXPECT_EQ(h.janela.textoLog(), "a\rb\r\nZdois\r\np\xE1\x80?\r\np2fim");
}

TEST_F(Log, ApagarTudoEscreverDeNovo) {
    h.janela.anexaLog("linha 1\r\nlinha 2\r\n");
    caixa()->selectAll();
    QTest::keyClick(caixa(), Qt::Key_Delete);
    EXPECT_EQ(h.janela.textoLog(), "");
    h.janela.anexaLog("\r\nERRO");
    EXPECT_EQ(h.janela.textoLog(), "\r\nERRO");
    EXPECT_EQ(mostrado(), "\nERRO");
}

TEST_F(Log, LogLongoGuardaQuebrasECopiaSelecao) {
    // Enough records for the box to spread them over many blocks: the text,
    // a copied selection and Ctrl+A keep every break and every byte.
    const std::string registro = apoio::registroLog("P\xC3O FRANC\xCAS", "14,90", "1,234");
    const std::string mostradoRegistro =
        apoio::registroLogMostrado("P\u00c3O FRANC\u00caS", "14,90", "1,234");
    std::string log;
    std::string tela;
    for (int i = 0; i < 60; ++i) {
        h.janela.anexaLog(registro);
        log += registro;
        tela += mostradoRegistro;
    }
    h.janela.anexaLog("x\ry\nz");
    log += "x\ry\nz";
    tela += "x\u240dy\u240az";
    EXPECT_EQ(h.janela.textoLog(), log);
    EXPECT_EQ(mostrado(), tela);

    // A selection across many records, copied.
    QApplication::clipboard()->clear();
    QTextCursor c = caixa()->textCursor();
    c.setPosition(17);  // start of the first "PRODUTO"
    c.setPosition(17 + 5 * 97 - 5 * 2 + 3, QTextCursor::KeepAnchor);
    caixa()->setTextCursor(c);
    caixa()->setFocus();
    QTest::keyClick(caixa(), Qt::Key_C, Qt::ControlModifier);
    const QString copiado = QApplication::clipboard()->text();
    const QString telaInteira = QString::fromStdString(tela);
    EXPECT_EQ(copiado, telaInteira.mid(17, 5 * 97 - 5 * 2 + 3));

    // Ctrl+A selects it all, and the copy is the whole box.
    QTest::keyClick(caixa(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(caixa()->textCursor().hasSelection());
    QTest::keyClick(caixa(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), telaInteira);
}

TEST_F(Log, LinhasLongasAindaSeRepartemEmBlocos) {
    // Few but long lines: the box still starts new blocks at line breaks, so an
    // append never lays out the whole log, and the bytes stay as they were.
    std::string log;
    for (int i = 0; i < 12; ++i) {
        const std::string linha = std::string(1000, static_cast<char>('a' + i)) + "\r\n";
        h.janela.anexaLog(linha);
        log += linha;
    }
    EXPECT_EQ(h.janela.textoLog(), log);
    EXPECT_GE(caixa()->document()->blockCount(), 3);
    for (QTextBlock b = caixa()->document()->firstBlock(); b.isValid(); b = b.next()) {
        EXPECT_LE(b.length(), 6000);
    }
}

TEST_F(Log, DigitarNoMeioDeLogLongoEDepoisEntrada) {
    // Typing in the middle of a long log and at its end: the edits land on
    // the right bytes wherever the box puts its blocks, and the host's next
    // entry goes after what was typed.
    std::string log;
    for (int i = 0; i < 200; ++i) {
        const std::string linha = "linha " + std::to_string(i) + "\r\n";
        h.janela.anexaLog(linha);
        log += linha;
    }
    // Line 150 starts after 150 lines: its position counts one character per
    // break, its byte offset two.
    int posicao = 0;
    std::size_t offset = 0;
    for (int i = 0; i < 150; ++i) {
        const int n = static_cast<int>(("linha " + std::to_string(i)).size());
        posicao += n + 1;
        offset += static_cast<std::size_t>(n) + 2;
    }
    cursorEm(posicao);
    QTest::keyClicks(caixa(), "AB");
    log.insert(offset, "AB");
    EXPECT_EQ(h.janela.textoLog(), log);
    QTest::keyClick(caixa(), Qt::Key_Backspace);
    QTest::keyClick(caixa(), Qt::Key_Backspace);
    QTest::keyClick(caixa(), Qt::Key_Backspace);  // joins line 149 and line 150
    log.erase(offset - 2, 4);
    EXPECT_EQ(h.janela.textoLog(), log);
    QTest::keyClick(caixa(), Qt::Key_Return);
    log.insert(offset - 2, "\r\n");
    EXPECT_EQ(h.janela.textoLog(), log);

    cursorNoFim();
    QTest::keyClicks(caixa(), "nota");
    h.janela.anexaLog("\r\nERRO");
    log += "nota\r\nERRO";
    EXPECT_EQ(h.janela.textoLog(), log);
}

/// Log bytes of text typed or pasted into the box: each line break is CR LF.
std::string comoLog(std::string_view texto) {
    std::string r;
    for (const char c : texto) r += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return r;
}

/// The box's position of a byte offset of a log without lone CR or LF: every
/// CR LF before it is one character of the box.
int posicaoNaCaixa(const std::string& log, std::size_t offset) {
    int quebras = 0;
    for (std::size_t i = 0; i + 1 < offset; ++i) {
        if (log[i] == '\r' && log[i + 1] == '\n') ++quebras;
    }
    return static_cast<int>(offset) - quebras;
}

TEST_F(Log, EdicoesNasDivisasDosBlocosDeLogLongo) {
    // Edits that join, split, take away or add whole blocks, at and across
    // the places where the box starts a new block (every 46 lines of this
    // log): the log keeps every byte, and a later edit and the host's next
    // entry still land where they belong.
    std::vector<std::string> linhas;
    std::string inicial;
    for (int i = 0; i < 300; ++i) {
        linhas.push_back("linha " + std::to_string(i));
        inicial += linhas.back() + "\r\n";
    }
    const auto offset = [&linhas](int linha, int coluna) {
        std::size_t o = 0;
        for (int i = 0; i < linha; ++i) o += linhas[static_cast<std::size_t>(i)].size() + 2;
        return o + static_cast<std::size_t>(coluna);
    };
    struct Caso {
        const char* nome;
        int linha, coluna;                    // where the cursor goes (start of the selection)
        int linhaFim, colunaFim;              // end of the selection; -1 for none
        Qt::Key tecla;                        // Qt::Key_unknown: `texto` is pasted instead
        const char* texto;                    // what the key or the paste puts in
        std::size_t apagaAntes, apagaDepois;  // bytes taken before and after the cursor
    };
    const Caso casos[] = {
        {"backspace no comeco de um bloco", 46, 0, -1, -1, Qt::Key_Backspace, "", 2, 0},
        {"delete no fim de um bloco", 45, 8, -1, -1, Qt::Key_Delete, "", 0, 2},
        {"enter no meio de um bloco", 100, 3, -1, -1, Qt::Key_Return, "\n", 0, 0},
        {"enter no fim de um bloco", 137, 9, -1, -1, Qt::Key_Return, "\n", 0, 0},
        {"selecao de um bloco a outro apagada", 20, 2, 140, 4, Qt::Key_Delete, "", 0, 0},
        {"selecao entre dois blocos trocada por uma tecla", 45, 5, 47, 1, Qt::Key_Q, "q", 0, 0},
        {"varias linhas coladas no meio", 200, 1, -1, -1, Qt::Key_unknown, "a\nb\nc\n\nd", 0, 0},
        {"selecao ate o fim trocada por colagem", 250, 0, 300, 0, Qt::Key_unknown, "x\ny", 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        apoio::Host outro;
        outro.janela.anexaLog(inicial);
        auto* caixa = outro.controle<QPlainTextEdit>("Text1");
        std::string log = inicial;

        const std::size_t de = offset(c.linha, c.coluna);
        const std::size_t ate = c.linhaFim < 0 ? de : offset(c.linhaFim, c.colunaFim);
        QTextCursor cursor = caixa->textCursor();
        cursor.setPosition(posicaoNaCaixa(log, de));
        if (c.linhaFim >= 0) cursor.setPosition(posicaoNaCaixa(log, ate), QTextCursor::KeepAnchor);
        caixa->setTextCursor(cursor);
        if (c.tecla == Qt::Key_unknown) {
            caixa->insertPlainText(QString::fromUtf8(c.texto));
        } else {
            QTest::keyClick(caixa, c.tecla);
        }
        log.replace(de - c.apagaAntes, ate - de + c.apagaAntes + c.apagaDepois, comoLog(c.texto));
        EXPECT_EQ(outro.janela.textoLog(), log);

        // A key at the start of line 280 of the first log (or at the end when
        // the edit took it away), then the host's next entry.
        const std::size_t alvo = log.find("linha 280\r\n");
        QTextCursor depois = caixa->textCursor();
        depois.setPosition(posicaoNaCaixa(log, alvo == std::string::npos ? log.size() : alvo));
        caixa->setTextCursor(depois);
        QTest::keyClick(caixa, Qt::Key_K);
        log.insert(alvo == std::string::npos ? log.size() : alvo, "k");
        outro.janela.anexaLog("\r\nERRO");
        log += "\r\nERRO";
        EXPECT_EQ(outro.janela.textoLog(), log);
        std::string tela = log;
        for (std::size_t i = tela.find("\r\n"); i != std::string::npos; i = tela.find("\r\n", i)) {
            tela.erase(i, 1);
        }
        EXPECT_EQ(outro.controle<QPlainTextEdit>("Text1")->toPlainText().toStdString(), tela);
    }
}

TEST_F(Log, SalvarGravaOLogByteAByteDepoisDeUmaVendaETextoDigitado) {
    // A weighed item sold at a terminal, then a note typed into the log:
    // Ctrl+S asks where to save it, and the file gets the log's own bytes,
    // Windows-1252 and CR LF, nothing added and nothing taken.
    ASSERT_TRUE(h.inicia());
    apoio::Terminal t{apoio::loopback(2)};
    ASSERT_TRUE(t.conecta(h.porta));
    ASSERT_TRUE(t.esperaFim(apoio::kPromptOperador));
    for (const char* k : {"1", "2", "3"}) ASSERT_TRUE(t.tecla(k, "*"));
    ASSERT_TRUE(t.tecla("4", "\x1b[H\x1b[JPRODUTO: "));
    for (const char* k : {"2", "0", "5"}) ASSERT_TRUE(t.tecla(k, k));
    ASSERT_TRUE(t.tecla("\r", "\x1b[?24h\x1b[5i\x05\x1b[4i"));
    t.envia(
        "\x02"
        "01234"
        "\x03");
    ASSERT_TRUE(t.esperaFim("\x1b[H\x1b[JVENDA FINALIZADA"));

    ASSERT_TRUE(apoio::mostraAtiva(h.janela));
    caixa()->setFocus(Qt::OtherFocusReason);
    cursorNoFim();
    digita(caixa(), QString::fromUtf8("nota: p\u00e3o \u00e0 parte"));
    QTest::keyClick(caixa(), Qt::Key_Return);
    const std::string esperado =
        apoio::registroLog("P\xC3O FRANC\xCAS", "14,90", "1,234") + "nota: p\xE3o \xE0 parte\r\n";
    ASSERT_EQ(h.janela.textoLog(), esperado);

    QTest::keyClick(caixa(), Qt::Key_S, Qt::ControlModifier);
    // The key came back with the dialog open: it has no event loop of its
    // own, and the terminal is served meanwhile.
    QFileDialog* d = dialogo();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowModality(), Qt::WindowModal);
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    const QString hoje = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(d->selectedFiles(),
              QStringList{QDir::home().filePath(QStringLiteral("log-%1.txt").arg(hoje))});
    EXPECT_TRUE(t.tecla("\r", "\x1b[H\x1b[JPRODUTO: "));

    const QString destino = pasta.filePath("caixa.txt");
    escolhe(destino);
    EXPECT_EQ(leArquivo(destino), esperado);
    EXPECT_EQ(h.janela.textoLog(), esperado);                    // the log stays as it was
    EXPECT_EQ(nomesEm(pasta.path()), QStringList{"caixa.txt"});  // nothing left beside it
    EXPECT_EQ(mensagem("ErroSalvarLog"), nullptr);
    EXPECT_EQ(dialogo(), nullptr);
}

TEST_F(Log, MenuDeContextoTemSalvarEAbreODialogo) {
    h.janela.anexaLog("linha\r\n");
    // The menu the box shows (here called up from the keyboard): the box's
    // own entries and then "Salvar…", with its key.
    QContextMenuEvent pedido(QContextMenuEvent::Keyboard, QPoint(5, 5),
                             caixa()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(caixa(), &pedido);
    auto* menu = caixa()->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    const QList<QAction*> acoes = menu->actions();
    ASSERT_GT(acoes.size(), 2);
    QAction* salvar = acoes.back();
    EXPECT_EQ(salvar->text(), QString::fromUtf8("Salvar\u2026"));
    EXPECT_EQ(salvar->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_TRUE(acoes.at(acoes.size() - 2)->isSeparator());

    salvar->trigger();
    menu->close();
    ASSERT_NE(dialogo(), nullptr);
    // While it is open, asking again brings the same dialog forward.
    salvar->trigger();
    EXPECT_EQ(h.janela.findChildren<QFileDialog*>().size(), 1);

    // Cancelled: nothing is written anywhere.
    dialogo()->reject();
    deixaFechar();
    EXPECT_EQ(h.janela.findChild<QFileDialog*>(), nullptr);
    EXPECT_EQ(h.janela.textoLog(), "linha\r\n");
}

TEST_F(Log, GravacaoQueFalhaNaoDeixaArquivoEADaCertoGravaTudo) {
    // Writing goes aside and takes the name at the end: a write that fails
    // leaves no file, or the old one as it was. (Paths, not permissions, make
    // the writes fail, since the tests may run as root.)
    ASSERT_TRUE(QDir(pasta.path()).mkpath("sub"));
    const std::string log = "ERRO\r\nDescri\xE7\xE3o: x\r\n\r\nfim\rsozinho\n";
    // The reason is told in Portuguese, as the window's other texts are.
    struct Caso {
        const char* nome;
        QString caminho;
        bool grava;
        QString motivo;
    };
    const Caso casos[] = {
        {"pasta que nao existe", pasta.filePath("nao/existe/log.txt"), false,
         QString::fromUtf8("a pasta ") + QDir::toNativeSeparators(pasta.filePath("nao/existe")) +
             QString::fromUtf8(" n\u00e3o existe")},
        {"uma pasta no lugar do arquivo", pasta.filePath("sub"), false,
         QDir::toNativeSeparators(pasta.filePath("sub")) +
             QString::fromUtf8(" \u00e9 uma pasta, n\u00e3o um arquivo")},
        {"sistema de arquivos que nao aceita arquivos", "/proc/pdvhost-log-teste.txt", false,
         // as root the folder takes files, and the file system refuses them
         getuid() == 0 ? QString::fromUtf8("o sistema n\u00e3o deixou gravar o arquivo (")
                       : QString::fromUtf8("sem permiss\u00e3o para gravar na pasta /proc")},
        {"arquivo novo", pasta.filePath("novo.txt"), true, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString erro = gravaLog(log, c.caminho);
        if (c.grava) {
            EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
            EXPECT_EQ(leArquivo(c.caminho), log);
        } else {
            EXPECT_TRUE(erro.startsWith(c.motivo)) << erro.toStdString();
            EXPECT_FALSE(QFileInfo(c.caminho).isFile());
        }
    }
    EXPECT_TRUE(nomesEm(pasta.filePath("sub")).isEmpty());
    EXPECT_EQ(nomesEm(pasta.path()), (QStringList{"novo.txt", "sub"}));

    // A file that was there is replaced whole, by an empty log too.
    const QString existente = pasta.filePath("novo.txt");
    EXPECT_TRUE(gravaLog("", existente).isEmpty());
    EXPECT_EQ(leArquivo(existente), "");
}

TEST_F(Log, FalhaAoSalvarDizEmMensagemENaoDeixaArquivo) {
    h.janela.anexaLog("VENDA FINALIZADA\r\n");
    caixa()->findChild<QAction*>("acaoSalvar")->trigger();
    const QString destino = pasta.filePath("nao-existe/log.txt");
    escolhe(destino);
    QMessageBox* m = mensagem("ErroSalvarLog");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->windowModality(), Qt::WindowModal);
    EXPECT_EQ(m->icon(), QMessageBox::Critical);
    EXPECT_TRUE(m->text().contains(destino)) << m->text().toStdString();
    EXPECT_TRUE(m->text().startsWith(QString::fromUtf8("O log n\u00e3o foi salvo em ")))
        << m->text().toStdString();
    // The reason, in Portuguese, on a line of its own (the dialog may give
    // the folder by another name, through a link in the temporary path).
    const QRegularExpression motivo(
        QString::fromUtf8("\na pasta /.*/nao-existe n\u00e3o existe\n"));
    EXPECT_TRUE(m->text().contains(motivo)) << m->text().toStdString();
    EXPECT_FALSE(QFileInfo::exists(destino));
    EXPECT_FALSE(QFileInfo::exists(pasta.filePath("nao-existe")));
    EXPECT_EQ(h.janela.textoLog(), "VENDA FINALIZADA\r\n");

    m->button(QMessageBox::Ok)->click();
    deixaFechar();
    EXPECT_EQ(h.janela.findChild<QMessageBox*>(), nullptr);
}

TEST_F(Log, ArquivoQueExisteSoESubstituidoQuandoAPessoaDiz) {
    h.janela.anexaLog("novo\r\n");
    const QString destino = pasta.filePath("log.txt");
    {
        QFile f(destino);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("antigo");
    }
    struct Caso {
        const char* botao;
        std::string conteudo;
    };
    const Caso casos[] = {{"Cancelar", "antigo"}, {"Substituir", "novo\r\n"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.botao);
        caixa()->findChild<QAction*>("acaoSalvar")->trigger();
        escolhe(destino);
        QMessageBox* pergunta = mensagem("PerguntaSubstituir");
        ASSERT_NE(pergunta, nullptr);
        EXPECT_EQ(pergunta->windowModality(), Qt::WindowModal);
        EXPECT_EQ(leArquivo(destino), "antigo");  // nothing written before the answer
        QAbstractButton* escolhido = nullptr;
        for (QAbstractButton* b : pergunta->buttons()) {
            if (b->text() == QString::fromLatin1(c.botao)) escolhido = b;
        }
        ASSERT_NE(escolhido, nullptr);
        EXPECT_EQ(pergunta->defaultButton()->text(), QStringLiteral("Cancelar"));
        escolhido->click();
        deixaFechar();
        EXPECT_EQ(leArquivo(destino), c.conteudo);
        EXPECT_EQ(h.janela.findChild<QMessageBox*>(), nullptr);
    }
    EXPECT_EQ(nomesEm(pasta.path()), QStringList{"log.txt"});
}

}  // namespace
