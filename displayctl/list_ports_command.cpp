/*
 * Lists the serial ports on standard output, one per line, with further details when the long
 * option is given. Parsing may end the command early with its own status.
 */
#include "command_line.h"
#include "commands.h"
#include "displayctl_texts.h"
#include "output.h"
#include "port_details.h"
#include "serial_ports.h"

#include <stdexcept>

int listPortsCommand(const QStringList &arguments)
{
    const QCommandLineOption details(QStringList{QStringLiteral("l"), QStringLiteral("long")},
                                     trText(texts::kLongOption));
    CommandLine line(QStringLiteral("list-ports"), {}, trText(texts::kListPortsSummary), {details},
                     0, 0);
    if (const auto status = line.parse(arguments))
        return *status;
    std::vector<std::string> ports;
    try {
        ports = serial_ports();
    } catch (const std::runtime_error &error) {
        // A failed listing ends here, before anything is written to standard output.
        return fail(error.what());
    }
    const bool detailed = line.parser().isSet(details);
    QString text;
    for (const std::string &port : ports) {
        text += QString::fromStdString(detailed ? describePort(port) : port) + QLatin1Char('\n');
    }
    // With no ports the text is empty and the command still succeeds. A failed write is only noted
    // here; finishStandardOutput turns it into the exit status.
    writeOut(text);
    return kExitDone;
}
