/*
 * Loads a catalogue into a translator parented to the application and installs it, so the
 * application object must exist first.
 */
#include "console/traducao_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator* instalaTraducaoQt(const QLocale& local) {
    auto* traducao = new QTranslator(QCoreApplication::instance());
    // Tries qtbase_pt_BR, then qtbase_pt, ... for each of the locale's languages.
    if (!traducao->load(local, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(traducao)) {
        // Without this, the parent would keep the unused translator until the application ends.
        delete traducao;
        return nullptr;
    }
    return traducao;
}
