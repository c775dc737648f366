// displayctl-prepare: `displayctl prepare` in a program of its own. Only it
// links Qt Gui and libimagequant, which take longer to load than the other
// commands take to run; displayctl hands over to it with exec.
#include "commands.h"
#include "qt_texts.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QtTexts texts;
    QCoreApplication::installTranslator(&texts);

    QStringList arguments = QCoreApplication::arguments().mid(1);
    arguments.prepend(QStringLiteral("displayctl prepare"));
    return prepareCommand(arguments);
}
