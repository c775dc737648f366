#include "qt_texts.h"

#include <cstring>

QString QtTexts::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (std::strcmp(context, "QCommandLineParser") != 0)
        return {};
    struct Text {
        const char *english;
        const char *portuguese;
    };
    static const Text texts[] = {
        {"Unknown option '%1'.", "opção desconhecida '%1'"},
        {"Unknown options: %1.", "opções desconhecidas: %1"},
        {"Missing value after '%1'.", "falta o valor depois de '%1'"},
        {"Unexpected value after '%1'.", "valor inesperado depois de '%1'"},
    };
    for (const Text &text : texts) {
        if (std::strcmp(sourceText, text.english) == 0)
            return QString::fromUtf8(text.portuguese);
    }
    return {};
}
