/*
 * Steps into Qt's translation lookup for two of the command line parser's errors, matched by their
 * exact English source text.
 */
#include "qt_texts.h"

#include "displayctl_texts.h"

#include <cstring>

QString QtTexts::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (std::strcmp(context, "QCommandLineParser") != 0)
        return {};
    struct Text {
        const char *qt;
        const char *ours;
    };
    // Unknown options are told by CommandLine itself, with their dashes.
    static const Text texts[] = {
        {"Missing value after '%1'.", texts::kMissingValue},
        {"Unexpected value after '%1'.", texts::kUnexpectedValue},
    };
    for (const Text &text : texts) {
        // Our texts carry %s but Qt fills in %1, so the placeholder is swapped after translation.
        if (std::strcmp(sourceText, text.qt) == 0)
            return trText(text.ours).replace(QStringLiteral("%s"), QStringLiteral("%1"));
    }
    return {};
}
