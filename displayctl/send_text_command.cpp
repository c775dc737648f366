/*
 * Sends two lines of text to the device as registers. Whatever can be refused without the device
 * is refused first: options, then characters, then warnings under --strict; only after that does
 * connectPort run, so a bad command line never touches the port. The channel opened there is owned
 * by this function and serves for the one write at the end.
 */
#include "clock.h"
#include "command_line.h"
#include "commands.h"
#include "displayctl_texts.h"
#include "libmodbus_channel.h"
#include "output.h"
#include "port_check.h"
#include "port_connect.h"
#include "register_block.h"
#include "text_send.h"
#include "trace_printer.h"
#include "warnings.h"

#include <memory>
#include <optional>

int sendTextCommand(const QStringList &arguments)
{
    const QCommandLineOption quiet = shared_options::quiet();
    const QCommandLineOption trace = shared_options::trace(trText(texts::kTraceText));
    const QCommandLineOption timeout =
        shared_options::milliseconds(QStringLiteral("timeout"), trText(texts::kTimeoutOption), 300);
    const QCommandLineOption retries(QStringLiteral("retries"), trText(texts::kRetriesOption),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption strict = shared_options::strict();
    CommandLine line(QStringLiteral("send-text"), trText(texts::kSendTextArguments),
                     trText(texts::kSendTextSummary), {quiet, trace, timeout, retries, strict}, 3,
                     3);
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
    // The two lines are positionals 1 and 2 and go in as UTF-8; on failure unsupported holds what
    // the error message quotes.
    if (!textRegisters(line.positional().at(1).toStdString(), line.positional().at(2).toStdString(),
                       &registers, &unsupported))
        return fail(i18n::format(i18n::tr(texts::kUnsupportedCharacters), unsupported.c_str()));
    Warnings warnings(line.parser().isSet(strict));
    // number serves both as the line's number in the warning and as its positional index, since
    // index 0 is the port. Under --strict the first warning returns, so a second one is not told.
    for (int number = 1; number <= 2; ++number)
        if (const auto warning = lineWarning(number, line.positional().at(number).toStdString());
            warning && !warnings.warn(*warning))
            return kExitFailed;

    ModbusSettings settings;
    settings.responseTimeout = std::chrono::milliseconds(*timeoutMs);
    settings.repeats = *repeats;
    // The opener gets a bare pointer into tracer, null without --trace. tracer is declared
    // earlier, so it outlives the opener and the channel.
    LibmodbusOpener opener(settings, tracer ? &*tracer : nullptr);
    SleepClock clock;
    std::unique_ptr<ModbusChannel> channel;
    std::string message;
    const bool connected = connectPort(
        port,
        [&](PortFailure *failure) {
            channel = opener.open(port, failure);
            return channel != nullptr;
        },
        portOpenError, clock, &message);
    if (!connected)
        return fail(message);
    // A value here is the failure; an empty optional means the registers were written.
    if (const auto failure = sendTextRegisters(*channel, registers, clock))
        return fail(port + ": " + textWriteFailedText(*failure));
    return kExitDone;
}
