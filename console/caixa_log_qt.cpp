#include "console/caixa_log_qt.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtGlobal>
#include <algorithm>
#include <vector>

#include "common/codepage.h"
#include "console/salva_log_qt.h"

namespace {

// Characters that stand for a lone CR or a lone LF of the log in the box, so
// that every line break the box shows is a CR LF of the log.
constexpr char16_t kCrSozinho = 0x240D;
constexpr char16_t kLfSozinho = 0x240A;

/// Line breaks a block of the log box holds before the host's next line break
/// starts a new block. Up to there the host's breaks are line separators inside
/// the block. A block costs the box far more memory than a character does, and
/// an append lays out only the last block, so blocks of a bounded size keep the
/// time of an append independent of the length of the log. The bound comes
/// from bench/log_bench at 200,000 records: the box's memory does not fall
/// steadily as blocks grow, and 45 took the least of the bounds near it (RSS
/// 146 MB, against 153 MB with 40, 180 MB with 50, 166 MB with 60 and 187 MB
/// with 15). Larger blocks save little more (141 MB with 90) and cost time,
/// since every append and every typed key lays out a whole block: an append
/// at 1,000 records took 0.28 ms with 90, 0.16 ms with 45 and 0.09 ms with 15.
constexpr int kQuebrasPorBloco = 45;
/// Characters after which the next line break starts a new block anyway, so
/// that a log of long lines still lays out a bounded block at each append.
constexpr int kCaracteresPorBloco = 4096;

/// What the last block of the log box holds so far.
struct UltimoBloco {
    int quebras = 0;
    int caracteres = 0;
};

/// Log bytes as the box shows them: CR LF becomes a line break, a lone CR or
/// LF a visible mark; every other byte its Windows-1252 character. A line break
/// is a line separator until the last block `bloco` reaches one of the bounds,
/// then a new block (a "\n" for QTextCursor::insertText), and the separators of
/// the block it closes go to the end of `fechados`. `bloco` is left at what the
/// last block then holds.
QString logParaTela(std::string_view bytes, UltimoBloco& bloco, std::vector<int>& fechados) {
    QString r;
    r.reserve(static_cast<qsizetype>(bytes.size()));
    const auto quebra = [&r, &bloco, &fechados] {
        if (bloco.quebras >= kQuebrasPorBloco || bloco.caracteres >= kCaracteresPorBloco) {
            r += QChar(u'\n');
            fechados.push_back(bloco.quebras);
            bloco = {};
        } else {
            r += QChar(QChar::LineSeparator);
            ++bloco.quebras;
            ++bloco.caracteres;
        }
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t j = bytes.find_first_of("\r\n", i);
        if (j == std::string_view::npos) j = bytes.size();
        if (j > i) {
            const std::string utf8 = codepage::cp1252ParaUtf8(bytes.substr(i, j - i));
            const QString trecho =
                QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
            r += trecho;
            bloco.caracteres += static_cast<int>(trecho.size());
        }
        if (j == bytes.size()) break;
        if (bytes[j] == '\r' && j + 1 < bytes.size() && bytes[j + 1] == '\n') {
            quebra();
            i = j + 2;
        } else {
            r += QChar(bytes[j] == '\r' ? kCrSozinho : kLfSozinho);
            ++bloco.caracteres;
            i = j + 1;
        }
    }
    return r;
}

/// Line separators in a text of the box: each is a CR LF of the log.
int separadoresNoTexto(const QString& texto) {
    return static_cast<int>(texto.count(QChar(QChar::LineSeparator)));
}

/// The box's text back into log bytes, one byte per character and CR LF per
/// line break, so positions in the box map onto the log by counting breaks.
std::string logDaTela(const QString& texto) {
    std::string r;
    r.reserve(static_cast<std::size_t>(texto.size()));
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator) {
            r += "\r\n";
        } else if (u == kCrSozinho) {
            r += '\r';
        } else if (u == kLfSozinho) {
            r += '\n';
        } else if (u < 0x80) {
            r += static_cast<char>(u);
        } else if (c.isSurrogate()) {
            r += '?';
        } else {
            r += codepage::utf8ParaCp1252(QString(c).toUtf8().toStdString());
        }
    }
    return r;
}

}  // namespace

CaixaLog::CaixaLog(QWidget* parent) : QPlainTextEdit(parent) {
    // The log only grows; an undo history would grow with it and let a key
    // take back an entry the host wrote.
    setUndoRedoEnabled(false);
    const int vazio[] = {0};  // the empty box's one block
    separadores_.substitui(0, 0, vazio);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int posicao, int /*removidos*/, int inseridos) {
                if (!escrevendo_) espelhaEdicao(posicao, inseridos);
            });
    // Nobody keeps a tab in the log: Tab goes on to the next control.
    setTabChangesFocus(true);
    acaoSalvar_ = new QAction(QStringLiteral("Salvar\u2026"), this);
    acaoSalvar_->setObjectName(QStringLiteral("acaoSalvar"));
    acaoSalvar_->setShortcut(QKeySequence::Save);
    acaoSalvar_->setShortcutContext(Qt::WidgetShortcut);
    addAction(acaoSalvar_);
    connect(acaoSalvar_, &QAction::triggered, this, &CaixaLog::salvar);
}

void CaixaLog::salvar() {
    pedeSalvarLog(this, [this]() -> const std::string& { return log_; });
}

void CaixaLog::contextMenuEvent(QContextMenuEvent* e) {
    // Shown with popup(), as the box's own menu is: no event loop of its own.
    QMenu* menu = createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(acaoSalvar_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void CaixaLog::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::InsertLineSeparator)) {
        insertPlainText(QStringLiteral("\n"));
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void CaixaLog::anexa(std::string_view texto) {
    if (texto.empty()) return;
    const bool seguindo = textCursor().atEnd() && !textCursor().hasSelection();

    escrevendo_ = true;
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    const std::size_t ultimo = separadores_.tamanho() - 1;
    UltimoBloco bloco{separadores_.valor(ultimo), c.block().length() - 1};
    std::vector<int> quebras;
    std::string_view resto = texto;
    QString mostrado;
    if (!log_.empty() && log_.back() == '\r' && resto.front() == '\n') {
        // The CR that ended the log and this LF make one line break.
        c.deletePreviousChar();
        --bloco.caracteres;
        mostrado += logParaTela("\r\n", bloco, quebras);
        resto.remove_prefix(1);
    }
    mostrado += logParaTela(resto, bloco, quebras);
    c.insertText(mostrado);
    quebras.push_back(bloco.quebras);
    separadores_.substitui(ultimo, 1, quebras);
    escrevendo_ = false;
    log_.append(texto);

    if (seguindo) ensureCursorVisible();
}

void CaixaLog::espelhaEdicao(int posicao, int inseridos) {
    // Positions map onto the log's bytes by counting line breaks: every
    // character is one byte and every break, between blocks or a line
    // separator inside one, is CR LF. The text before `posicao` and after the
    // inserted range is the same as before the edit, and so are the blocks
    // wholly before and wholly after it: only the blocks the edit touched are
    // read from the box, and their counts replace those of the blocks they
    // were made of. The blocks before the first one touched count by their
    // number and the kept sum of their separators.
    const QTextDocument* doc = document();
    const int caracteres = doc->characterCount() - 1;  // without the final block's end
    const int inicio = std::clamp(posicao, 0, caracteres);
    const int fim = std::clamp(posicao + inseridos, inicio, caracteres);
    const QTextBlock blocoInicio = doc->findBlock(inicio);
    const QTextBlock blocoFim = doc->findBlock(fim);
    const auto primeiro = static_cast<std::size_t>(blocoInicio.blockNumber());
    const auto ultimo = static_cast<std::size_t>(blocoFim.blockNumber());
    // The blocks after the edit: as many, and the same, as before it.
    const auto seguintes = static_cast<std::size_t>(doc->blockCount()) - 1 - ultimo;
    if (primeiro + seguintes >= separadores_.tamanho()) {
        releTudo();  // not reachable while box and counts agree
        return;
    }
    const std::size_t velhos = separadores_.tamanho() - primeiro - seguintes;

    std::vector<int> novos;
    novos.reserve(ultimo - primeiro + 1);
    for (QTextBlock b = blocoInicio; b.isValid(); b = b.next()) {
        novos.push_back(separadoresNoTexto(b.text()));
        if (b == blocoFim) break;
    }
    const std::size_t antes = static_cast<std::size_t>(inicio) + primeiro +
                              static_cast<std::size_t>(separadores_.somaAntes(primeiro)) +
                              static_cast<std::size_t>(separadoresNoTexto(
                                  blocoInicio.text().left(inicio - blocoInicio.position())));
    const std::size_t depois =
        static_cast<std::size_t>(caracteres - fim) + seguintes +
        static_cast<std::size_t>(separadores_.total() - separadores_.somaAntes(primeiro + velhos)) +
        static_cast<std::size_t>(
            separadoresNoTexto(blocoFim.text().mid(fim - blocoFim.position())));
    separadores_.substitui(primeiro, velhos, novos);

    if (antes + depois > log_.size()) {
        releTudo();  // not reachable while box and log agree
        return;
    }
    QTextCursor c(document());
    c.setPosition(inicio);
    c.setPosition(fim, QTextCursor::KeepAnchor);
    log_.replace(antes, log_.size() - antes - depois, logDaTela(c.selectedText()));
}

void CaixaLog::releTudo() {
    qWarning("log box: the kept counts disagree with the box; the log is read from the box again");
    const QTextDocument* doc = document();
    log_ = logDaTela(doc->toRawText());
    std::vector<int> contagens;
    contagens.reserve(static_cast<std::size_t>(doc->blockCount()));
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
        contagens.push_back(separadoresNoTexto(b.text()));
    }
    separadores_.limpa();
    separadores_.substitui(0, 0, contagens);
}
