#include "command_line.h"
#include "commands.h"
#include "displayctl_texts.h"
#include "image_stream.h"
#include "interruption.h"
#include "output.h"
#include "port_check.h"
#include "port_connect.h"
#include "protocol.h"
#include "qt_raw_channel.h"
#include "start_command.h"
#include "terminal_progress.h"
#include "trace_printer.h"
#include "transfer_file.h"
#include "upload.h"
#include "warnings.h"

#include <chrono>
#include <memory>
#include <optional>

namespace {

// The message of the window's link-lost reaction, naming the port and why.
int portLost(const std::string &port, const QtRawChannel &channel)
{
    std::string text = port + ": " + i18n::tr(texts::kPortLost);
    if (channel.lastError() != 0)
        text += " (" + systemReason(channel.lastError()) + ")";
    return fail(text);
}

// A signal stopped the upload: what was queued is dropped, and the port is
// held with the line quiet for the settle time, so that the device can give
// the partial picture up (it does after a quiet spell of its own length)
// and no other sender starts on the port meanwhile. 128 + the signal, as a
// shell reports a command that a signal ended.
int interrupted(const std::string &port, QtRawChannel &channel, const StoppableChannel &stopped,
                int signal, int settleMs, Clock &clock)
{
    const std::size_t queued = channel.queuedOutput();
    channel.discardOutput();
    const std::size_t left = stopped.written() > queued ? stopped.written() - queued : 0;
    const std::size_t command = modbusBytes().size();
    const std::size_t picture = left > command ? left - command : 0;
    clock.pause(std::chrono::milliseconds(settleMs));
    channel.close();
    writeError(i18n::format(i18n::tr(texts::kInterrupted), port.c_str(),
                            InterruptionGuard::name(signal), picture, protocol::kTransferImageBytes,
                            settleMs));
    return 128 + signal;
}

} // namespace

int sendImageCommand(const QStringList &arguments)
{
    const QCommandLineOption quiet = shared_options::quiet();
    const QCommandLineOption trace = shared_options::trace(trText(texts::kTraceImage));
    const QCommandLineOption settle =
        shared_options::milliseconds(QStringLiteral("settle"), trText(texts::kSettleOption), 200);
    const QCommandLineOption strict = shared_options::strict();
    CommandLine line(QStringLiteral("send-image"), trText(texts::kSendImageArguments),
                     trText(texts::kSendImageSummary), {quiet, trace, settle, strict}, 2, 2);
    line.addExitStatuses(trText(texts::kSendImageExits));
    if (const auto status = line.parse(arguments))
        return *status;
    const std::optional<int> settleMs = line.number(settle, 0, 60000);
    if (!settleMs)
        return kExitUsage;
    const std::string port = argumentBytes(line.positional().at(0));
    const std::string file = argumentBytes(line.positional().at(1));
    const bool isQuiet = line.parser().isSet(quiet);
    std::optional<TracePrinter> tracer;
    if (line.parser().isSet(trace))
        tracer.emplace(stderr);

    // The picture first: a refused file never touches the port.
    const TransferFile image = loadTransferFile(file);
    if (!image.ok)
        return fail(image.error);
    Warnings warnings(line.parser().isSet(strict));
    if (const auto warning = colourWarning(file); warning && !warnings.warn(*warning))
        return kExitFailed;

    SleepClock clock;
    std::unique_ptr<QtRawChannel> channel;
    std::string message;
    const bool connected = connectPort(
        port,
        [&](PortFailure *failure) {
            auto opened = std::make_unique<QtRawChannel>();
            if (!opened->open(port, failure))
                return false;
            channel = std::move(opened);
            return true;
        },
        portOpenError, clock, &message);
    if (!connected)
        return fail(message);

    // From here on a signal stops the upload, not the program.
    const InterruptionGuard guard;
    StoppableChannel stoppable(*channel, guard);
    const auto stopped = [&] {
        if (guard.signal() != 0)
            return interrupted(port, *channel, stoppable, guard.signal(), *settleMs, clock);
        return portLost(port, *channel);
    };
    const auto command = modbusBytes();
    if (!writeStartCommand(&stoppable) || !stoppable.drain())
        return stopped();
    if (tracer)
        tracer->frameSent(command.data(), command.size());
    clock.pause(std::chrono::milliseconds(*settleMs));

    const bool showBar = !isQuiet && !tracer && standardErrorIsTerminal();
    TerminalProgress progress(stderr, showBar, image.bytes.size());
    const auto start = std::chrono::steady_clock::now();
    std::size_t traced = 0;
    const bool sent =
        streamImage(image.bytes, stoppable, clock, [&](std::size_t written, std::size_t left) {
            progress.update(left);
            if (tracer && written >= traced + protocol::kUploadBlockBytes) {
                traced = written;
                tracer->rawBlock(written / protocol::kUploadBlockBytes, protocol::kUploadBlocks,
                                 protocol::kUploadBlockBytes);
            }
        });
    progress.finish();
    if (!sent)
        return stopped();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    channel->close();
    if (!isQuiet)
        std::fprintf(stderr, "%s\n",
                     TerminalProgress::summary(image.bytes.size(), seconds).c_str());
    return kExitDone;
}
