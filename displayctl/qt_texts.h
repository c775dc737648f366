#pragma once

#include <QTranslator>

// QCommandLineParser's own errors in Portuguese, so that a usage error reads
// like the rest of displayctl.
class QtTexts : public QTranslator {
public:
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }
};
