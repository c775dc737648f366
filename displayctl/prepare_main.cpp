// displayctl-prepare: `displayctl prepare` in a program of its own. Only it
// links Qt Gui and libimagequant, which take longer to load than the other
// commands take to run; displayctl hands over to it with exec.
#include "commands.h"
#include "qt_texts.h"
#include "sandbox.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    // The picture is decoded in this same program started again, before Qt
    // is set up: a fresh process with one thread (sandbox.h).
    if (const auto status = runDecodeChildIfAsked(argc, argv))
        return *status;
    QCoreApplication app(argc, argv);
    QtTexts texts;
    QCoreApplication::installTranslator(&texts);

    QStringList arguments = QCoreApplication::arguments().mid(1);
    arguments.prepend(QStringLiteral("displayctl prepare"));
    return prepareCommand(arguments);
}
