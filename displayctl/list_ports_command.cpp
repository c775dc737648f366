#include "command_line.h"
#include "commands.h"
#include "output.h"
#include "port_details.h"
#include "serial_ports.h"

#include <stdexcept>

int listPortsCommand(const QStringList &arguments)
{
    const QCommandLineOption details(
        QStringList{QStringLiteral("l"), QStringLiteral("long")},
        QStringLiteral("Acrescenta o que o sistema sabe de cada porta: descrição USB, "
                       "fabricante,\nnúmero de série e o link em /dev/serial/by-id."));
    CommandLine line(QStringLiteral("list-ports"), {},
                     QStringLiteral("Lista, uma por linha, as portas seriais que podem ser "
                                    "abertas, pela mesma regra\nda janela."),
                     {details}, 0, 0);
    if (const auto status = line.parse(arguments))
        return *status;
    std::vector<std::string> ports;
    try {
        ports = serial_ports();
    } catch (const std::runtime_error &error) {
        return fail(error.what());
    }
    const bool detailed = line.parser().isSet(details);
    QString text;
    for (const std::string &port : ports) {
        text += QString::fromStdString(detailed ? describePort(port) : port) + QLatin1Char('\n');
    }
    writeOut(text);
    return kExitDone;
}
