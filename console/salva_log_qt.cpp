#include "console/salva_log_qt.h"

#include <QAbstractButton>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <utility>

namespace {

/// The title of the dialog and of the message boxes.
QString titulo() { return QStringLiteral("Salvar o log"); }

/// A message box over `pai`'s window that goes away by itself once answered.
QMessageBox* caixaDeMensagem(QWidget* pai, QMessageBox::Icon icone, const QString& texto) {
    auto* caixa = new QMessageBox(icone, titulo(), texto, QMessageBox::NoButton, pai);
    caixa->setWindowModality(Qt::WindowModal);
    caixa->setAttribute(Qt::WA_DeleteOnClose);
    return caixa;
}

void grava(QWidget* pai, const std::string& bytes, const QString& caminho) {
    const QString erro = gravaLog(bytes, caminho);
    if (erro.isEmpty()) return;
    QMessageBox* caixa = caixaDeMensagem(
        pai, QMessageBox::Critical,
        QStringLiteral("O log n\u00e3o foi salvo em %1:\n%2\n\nNenhum arquivo foi gravado; o log "
                       "continua na janela.")
            .arg(QDir::toNativeSeparators(caminho), erro));
    caixa->setObjectName(QStringLiteral("ErroSalvarLog"));
    caixa->setStandardButtons(QMessageBox::Ok);
    caixa->open();
}

/// Why `arquivo` could not be written to `caminho`, in Portuguese like the
/// rest of the window: what the path shows (a folder missing, a folder in the
/// file's place, no right to write), a full disk, else the system's own text
/// (in the system's language) behind a Portuguese lead.
QString motivo(const QSaveFile& arquivo, const QString& caminho) {
    const QFileInfo destino(caminho);
    const QFileInfo pasta(destino.absolutePath());
    const QString nomePasta = QDir::toNativeSeparators(pasta.absoluteFilePath());
    if (destino.isDir()) {
        return QStringLiteral("%1 \u00e9 uma pasta, n\u00e3o um arquivo")
            .arg(QDir::toNativeSeparators(destino.absoluteFilePath()));
    }
    if (!pasta.exists()) return QStringLiteral("a pasta %1 n\u00e3o existe").arg(nomePasta);
    if (!pasta.isDir()) return QStringLiteral("%1 n\u00e3o \u00e9 uma pasta").arg(nomePasta);
    if (!pasta.isWritable()) {
        return QStringLiteral("sem permiss\u00e3o para gravar na pasta %1").arg(nomePasta);
    }
    if (arquivo.error() == QFileDevice::ResourceError) {
        return QStringLiteral("n\u00e3o h\u00e1 espa\u00e7o no disco");
    }
    return QStringLiteral("o sistema n\u00e3o deixou gravar o arquivo (%1)")
        .arg(arquivo.errorString());
}

}  // namespace

QString gravaLog(std::string_view bytes, const QString& caminho) {
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly)) return motivo(arquivo, caminho);
    const auto tamanho = static_cast<qint64>(bytes.size());
    if (arquivo.write(bytes.data(), tamanho) != tamanho) {
        QString erro = motivo(arquivo, caminho);
        arquivo.cancelWriting();
        return erro;
    }
    if (!arquivo.commit()) return motivo(arquivo, caminho);
    return {};
}

void pedeSalvarLog(QWidget* pai, std::function<const std::string&()> log) {
    auto* aberto = pai->findChild<QFileDialog*>(QStringLiteral("DialogoSalvarLog"),
                                                Qt::FindDirectChildrenOnly);
    if (aberto != nullptr && aberto->isVisible()) {
        aberto->raise();
        aberto->activateWindow();
        return;
    }
    const QString nome = QStringLiteral("log-%1.txt")
                             .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    auto* dialogo = new QFileDialog(pai, titulo(), QDir::home().filePath(nome));
    dialogo->setObjectName(QStringLiteral("DialogoSalvarLog"));
    dialogo->setAcceptMode(QFileDialog::AcceptSave);
    dialogo->setFileMode(QFileDialog::AnyFile);
    dialogo->setNameFilters(
        {QStringLiteral("Texto (*.txt)"), QStringLiteral("Todos os arquivos (*)")});
    dialogo->setDefaultSuffix(QStringLiteral("txt"));
    // Qt's own dialog would ask about an existing file in a message box run
    // in an event loop of its own, and asks so before deleting a file from
    // its list: the question about an existing file comes from here instead,
    // and the dialog neither deletes, renames nor makes anything.
    dialogo->setOption(QFileDialog::DontConfirmOverwrite);
    dialogo->setOption(QFileDialog::ReadOnly);
    dialogo->setWindowModality(Qt::WindowModal);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(
        dialogo, &QFileDialog::fileSelected, pai,
        [pai, log = std::move(log)](const QString& caminho) {
            if (caminho.isEmpty()) return;
            if (!QFileInfo::exists(caminho)) {
                grava(pai, log(), caminho);
                return;
            }
            QMessageBox* pergunta =
                caixaDeMensagem(pai, QMessageBox::Warning,
                                QStringLiteral("O arquivo %1 j\u00e1 existe. Substituir pelo log?")
                                    .arg(QDir::toNativeSeparators(caminho)));
            pergunta->setObjectName(QStringLiteral("PerguntaSubstituir"));
            QPushButton* substituir =
                pergunta->addButton(QStringLiteral("Substituir"), QMessageBox::AcceptRole);
            QPushButton* cancelar =
                pergunta->addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
            pergunta->setDefaultButton(cancelar);
            pergunta->setEscapeButton(cancelar);
            QObject::connect(pergunta, &QMessageBox::buttonClicked, pai,
                             [pai, log, caminho, substituir](QAbstractButton* b) {
                                 if (b == substituir) grava(pai, log(), caminho);
                             });
            pergunta->open();
        });
    dialogo->open();
}
