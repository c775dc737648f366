// displayctl-prepare: `displayctl prepare` in a program of its own. Only it
// links Qt Gui, Qt SVG and libimagequant, which take longer to load than the other
// commands take to run; displayctl hands over to it with exec.
#include "command_line.h"
#include "commands.h"
#include "i18n.h"
#include "output.h"
#include "qt_texts.h"
#include "sandbox.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    // The picture is decoded in this same program started again, before Qt
    // is set up: a fresh process with one thread (sandbox.h).
    if (const auto status = runDecodeChildIfAsked(argc, argv))
        return *status;
    guardStandardStreams();
    i18n::initTranslations("displayctl", PREPARE_LOCALE_FROM_HELPER_DIR);
    // Qt's own remarks (a missing runtime folder, a font it substitutes) are
    // not the operator's business; the command says what went wrong itself.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtFatalMsg) {
            std::fputs(qPrintable(message), stderr);
            std::abort();
        }
    });
    // Pictures are drawn only in the decoding child (sandbox.h), which sets up
    // Qt's fonts for an SVG itself; a Gui application here would load a
    // platform plugin and the font configuration for nothing.
    QCoreApplication app(argc, argv);
    QtTexts texts;
    QCoreApplication::installTranslator(&texts);

    // The arguments' own bytes: file names need not be UTF-8.
    QStringList arguments = programArguments(argc, argv).mid(1);
    arguments.prepend(QStringLiteral("displayctl prepare"));
    return finishStandardOutput(prepareCommand(arguments));
}
