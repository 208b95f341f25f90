// Qt's own texts follow the desktop's language: the log box's context menu
// in Portuguese on a pt_BR desktop.

#include "console/traducao_qt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTranslator>
#include <memory>

#include "apoio.h"

namespace {

/// The texts of the log box's context menu, without the accelerator marks.
QStringList textosDoMenu() {
    apoio::Host h;
    auto* caixa = h.controle<QPlainTextEdit>("Text1");
    EXPECT_NE(caixa, nullptr);
    if (caixa == nullptr) return {};
    const std::unique_ptr<QMenu> menu(caixa->createStandardContextMenu());
    QStringList textos;
    for (const QAction* a : menu->actions()) {
        if (!a->isSeparator())
            textos << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    }
    return textos;
}

TEST(Traducao, MenuDeContextoDoLogEmPortuguesNumDesktopPtBr) {
    const QDir pasta(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!pasta.exists(QStringLiteral("qtbase_pt_BR.qm"))) {
        GTEST_SKIP() << "Qt's pt_BR translation is not installed ("
                     << pasta.filePath(QStringLiteral("qtbase_pt_BR.qm")).toStdString()
                     << "; Debian package qt6-translations-l10n)";
    }
    EXPECT_TRUE(textosDoMenu().contains(QStringLiteral("Copy")));  // no translator yet

    QTranslator* traducao = instalaTraducaoQt(QLocale(QStringLiteral("pt_BR")));
    ASSERT_NE(traducao, nullptr);
    const QStringList textos = textosDoMenu();
    QCoreApplication::removeTranslator(traducao);
    delete traducao;

    EXPECT_TRUE(textos.contains(QStringLiteral("Copiar"))) << textos.join(u'|').toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Colar"))) << textos.join(u'|').toStdString();
    EXPECT_FALSE(textos.contains(QStringLiteral("Copy")));
}

TEST(Traducao, IdiomaSemCatalogoFicaEmIngles) {
    // No qtbase catalogue exists for Klingon: nothing is installed.
    EXPECT_EQ(instalaTraducaoQt(QLocale(QStringLiteral("tlh"))), nullptr);
    EXPECT_TRUE(textosDoMenu().contains(QStringLiteral("Copy")));
}

}  // namespace
