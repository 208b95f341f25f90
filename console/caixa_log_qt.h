#pragma once

#include <QPlainTextEdit>
#include <string>
#include <string_view>

#include "common/sequencia_somas.h"

class QAction;
class QContextMenuEvent;
class QKeyEvent;

/// The log box `Text1`. It keeps the log's exact text (Windows-1252 bytes,
/// CR LF breaks, appended only) beside what it shows, and carries every edit a
/// person makes in the box into that text. The host's line breaks are line
/// separators inside blocks of a bounded size, so that the box holds a block
/// per several records rather than one per line; each block's count of
/// separators is kept by block number, so that a position in the box maps
/// onto the log's bytes at a cost that depends on the blocks an edit touches,
/// not on the length of the log.
///
/// Tab leaves the box for the next control, as in every other box of the
/// window; the context menu and Ctrl+S offer to save the log to a file.
class CaixaLog : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit CaixaLog(QWidget* parent = nullptr);

    /// The exact text of the log.
    const std::string& texto() const { return log_; }
    /// Appends log bytes at the end of the box; a box whose cursor stood at
    /// the end keeps following it.
    void anexa(std::string_view bytes);
    /// Asks where to save the log and saves it there (see pedeSalvarLog):
    /// the context menu's "Salvar…" and Ctrl+S.
    void salvar();

protected:
    /// Shift+Enter makes the same line break as Enter, since the log knows
    /// only one kind of line break.
    void keyPressEvent(QKeyEvent* e) override;
    /// The box's standard menu, with "Salvar…" at its end.
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    /// Carries an edit that the person made into the log's text: `inseridos`
    /// characters from `posicao` are new, the text around them as it was.
    void espelhaEdicao(int posicao, int inseridos);
    /// Reads the whole box again into the log's text and the blocks' counts,
    /// when they were found to disagree with it, and says so on the error
    /// output: a fault of this class, which would cost every key the length
    /// of the log.
    void releTudo();

    /// The log as the host wrote it, plus the person's edits.
    std::string log_;
    /// The line separators of each block of the box, by block number.
    SequenciaSomas separadores_;
    /// True while the box itself writes the host's entries.
    bool escrevendo_ = false;
    /// "Salvar…", with its key Ctrl+S while the box has the focus.
    QAction* acaoSalvar_ = nullptr;
};
