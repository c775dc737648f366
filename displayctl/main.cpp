// displayctl: the window's picture and text work from a terminal, built from
// the same libraries as the window.
#include "command_line.h"
#include "commands.h"
#include "displayctl_texts.h"
#include "interruption.h"
#include "output.h"
#include "prepare_handover.h"
#include "qt_texts.h"

#include <QCoreApplication>

#include <cstring>
#include <map>

namespace {

struct Command {
    int (*run)(const QStringList &);
    bool holdsPort;
};

const std::map<QString, Command> &commands()
{
    static const std::map<QString, Command> table = {
        {QStringLiteral("convert"), {convertCommand, false}},
        {QStringLiteral("list-ports"), {listPortsCommand, false}},
        {QStringLiteral("send-image"), {sendImageCommand, true}},
        {QStringLiteral("send-text"), {sendTextCommand, true}},
    };
    return table;
}

int run(const QStringList &arguments)
{
    const auto found = arguments.size() > 1 ? commands().find(arguments.at(1)) : commands().end();
    if (found != commands().end()) {
        // A command that holds the port must not die halfway through a
        // picture or a text because the reader of its trace went away: the
        // trace stops instead (TracePrinter), and the sending goes on.
        if (found->second.holdsPort)
            outliveTheTraceReader();
        QStringList rest = arguments.mid(2);
        rest.prepend(QStringLiteral("displayctl ") + arguments.at(1));
        return found->second.run(rest);
    }

    CommandLine line({}, trText(texts::kCommandArguments), trText(texts::kCommands), {}, 0, 1);
    if (const auto status = line.parse(arguments))
        return *status;
    if (line.positional().isEmpty())
        return line.usageError(trText(texts::kMissingCommand));
    return line.usageError(QString::fromStdString(i18n::format(
        i18n::tr(texts::kUnknownCommand), argumentBytes(line.positional().front()).c_str())));
}

} // namespace

int main(int argc, char **argv)
{
    guardStandardStreams();
    i18n::initTranslations("displayctl", DISPLAYCTL_LOCALE_FROM_BINDIR);
    // prepare is a program of its own; handed over before Qt starts here, so
    // that its start is paid once.
    if (argc > 1 && std::strcmp(argv[1], "prepare") == 0)
        return handOverToPrepare(argv);
    QCoreApplication app(argc, argv);
    QtTexts texts;
    QCoreApplication::installTranslator(&texts);
    // The arguments' own bytes: file names need not be UTF-8.
    return finishStandardOutput(run(programArguments(argc, argv)));
}
