#include "clock.h"
#include "command_line.h"
#include "commands.h"
#include "libmodbus_channel.h"
#include "output.h"
#include "port_check.h"
#include "port_connect.h"
#include "register_block.h"
#include "text_messages.h"
#include "text_send.h"
#include "trace_printer.h"
#include "warnings.h"

#include <memory>
#include <optional>

int sendTextCommand(const QStringList &arguments)
{
    const QCommandLineOption quiet = shared_options::quiet();
    const QCommandLineOption trace =
        shared_options::trace(QStringLiteral("cada pedido Modbus e sua resposta"));
    const QCommandLineOption timeout = shared_options::milliseconds(
        QStringLiteral("timeout"), QStringLiteral("Quanto esperar pela resposta do dispositivo"),
        300);
    const QCommandLineOption retries(
        QStringLiteral("retries"),
        QStringLiteral("Quantas vezes repetir um pedido sem resposta (padrão: 1)."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption strict = shared_options::strict();
    CommandLine line(QStringLiteral("send-text"), QStringLiteral("PORTA LINHA1 LINHA2"),
                     QStringLiteral("Escreve as duas linhas de texto no dispositivo (escravo 1) "
                                    "por Modbus RTU:\no valor de escrita de texto no registrador "
                                    "12901, depois os registradores\n16000 a 16031. Cada linha "
                                    "leva até 32 caracteres Latin-1."),
                     {quiet, trace, timeout, retries, strict}, 3, 3);
    if (const auto status = line.parse(arguments))
        return *status;
    const std::optional<int> timeoutMs = line.number(timeout, 1, 60000);
    if (!timeoutMs)
        return kExitUsage;
    const std::optional<int> repeats = line.number(retries, 0, 10);
    if (!repeats)
        return kExitUsage;
    const std::string port = argumentBytes(line.positional().at(0));
    std::optional<TracePrinter> tracer;
    if (line.parser().isSet(trace))
        tracer.emplace(stderr);

    TextRegisters registers{};
    std::string unsupported;
    if (!textRegisters(line.positional().at(1).toStdString(), line.positional().at(2).toStdString(),
                       &registers, &unsupported))
        return fail(messages::unsupportedCharacters(unsupported));
    Warnings warnings(line.parser().isSet(strict));
    for (int number = 1; number <= 2; ++number)
        if (const auto warning = lineWarning(number, line.positional().at(number).toStdString());
            warning && !warnings.warn(*warning))
            return kExitFailed;

    ModbusSettings settings;
    settings.responseTimeout = std::chrono::milliseconds(*timeoutMs);
    settings.repeats = *repeats;
    LibmodbusOpener opener(settings, tracer ? &*tracer : nullptr);
    SleepClock clock;
    std::unique_ptr<ModbusChannel> channel;
    std::string message;
    const bool connected = connectPort(
        port,
        [&](std::string *reason) {
            channel = opener.open(port, reason);
            return channel != nullptr;
        },
        portOpenError, clock, &message);
    if (!connected)
        return fail(message);
    if (!sendTextRegisters(*channel, registers, clock, &message))
        return fail(port + ": " + message);
    return kExitDone;
}
