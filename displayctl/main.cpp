// displayctl: the window's picture and text work from a terminal, built from
// the same libraries as the window.
#include "command_line.h"
#include "commands.h"
#include "prepare_handover.h"
#include "qt_texts.h"

#include <QCoreApplication>

#include <map>

namespace {

using Command = int (*)(const QStringList &);

const std::map<QString, Command> &commands()
{
    static const std::map<QString, Command> table = {
        {QStringLiteral("convert"), convertCommand},
        {QStringLiteral("list-ports"), listPortsCommand},
        {QStringLiteral("send-image"), sendImageCommand},
        {QStringLiteral("send-text"), sendTextCommand},
    };
    return table;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QtTexts texts;
    QCoreApplication::installTranslator(&texts);

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1 && arguments.at(1) == QStringLiteral("prepare"))
        return handOverToPrepare(argv);
    const auto found = arguments.size() > 1 ? commands().find(arguments.at(1)) : commands().end();
    if (found != commands().end()) {
        QStringList rest = arguments.mid(2);
        rest.prepend(QStringLiteral("displayctl ") + arguments.at(1));
        return found->second(rest);
    }

    CommandLine line(
        {}, QStringLiteral("COMANDO [ARGUMENTOS]"),
        QStringLiteral("Comandos:\n"
                       "  convert      converte um PNG na imagem de transferência\n"
                       "  send-image   envia uma imagem pela porta serial\n"
                       "  send-text    escreve as duas linhas de texto por Modbus RTU\n"
                       "  list-ports   lista as portas seriais\n"
                       "  prepare      prepara qualquer foto ou logotipo para o dispositivo\n"
                       "\n"
                       "'displayctl COMANDO --help' descreve cada comando."),
        {}, 0, 1);
    if (const auto status = line.parse(arguments))
        return *status;
    if (line.positional().isEmpty())
        return line.usageError(QStringLiteral("falta o comando"));
    return line.usageError(
        QStringLiteral("comando desconhecido '%1'").arg(line.positional().front()));
}
