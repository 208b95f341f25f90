#pragma once

class QLocale;
class QTranslator;

/// Installs Qt's own translation (the `qtbase` catalogue of the Qt
/// translations directory) for `local`, so Qt's texts, such as the log box's
/// context menu or the description of an unusual socket error, follow the
/// desktop's language. Answers the installed translator, owned by the
/// application, or nullptr when no catalogue fits the language (Qt's texts
/// then stay in English).
QTranslator* instalaTraducaoQt(const QLocale& local);
