// displayctl-prepare: `displayctl prepare` in a program of its own. Only it
// links Qt Gui and libimagequant, which take longer to load than the other
// commands take to run; displayctl hands over to it with exec.
#include "command_line.h"
#include "commands.h"
#include "output.h"
#include "qt_texts.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    guardStandardStreams();
    QCoreApplication app(argc, argv);
    QtTexts texts;
    QCoreApplication::installTranslator(&texts);

    // The arguments' own bytes: file names need not be UTF-8.
    QStringList arguments = argumentsFromBytes(argc, argv).mid(1);
    arguments.prepend(QStringLiteral("displayctl prepare"));
    return finishStandardOutput(prepareCommand(arguments));
}
