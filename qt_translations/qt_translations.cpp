/*
 * Loads a Qt catalogue for a locale and installs it in the application, which has to exist by
 * then.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

QTranslator *installQtTranslations(const QLocale &locale, const QString &directory)
{
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), directory))
        return nullptr;
    if (!QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    // The application, as QObject parent, deletes the translator later, so the unique_ptr must
    // give it up.
    return translator.release();
}

QTranslator *installQtTranslations()
{
    return installQtTranslations(QLocale::system(),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
