#pragma once

#include <QTranslator>

// QCommandLineParser's own errors in the user's language, worded as the rest
// of displayctl's.
class QtTexts : public QTranslator {
public:
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }
};
