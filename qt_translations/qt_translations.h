#pragma once

#include <QLocale>
#include <QString>

class QTranslator;

// Qt's own texts (the file dialog, the standard buttons) in the language of
// `locale`, from the "qtbase" catalogue in `directory`. The translator belongs
// to the running QCoreApplication; nullptr, and Qt's English, when there is no
// catalogue for the locale.
QTranslator *installQtTranslations(const QLocale &locale, const QString &directory);

// The same for the desktop's locale, from Qt's own translations folder.
QTranslator *installQtTranslations();
