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

namespace {

// The channel that remembers its failed write: the library's message for it
// is the window's Portuguese, and displayctl says it in the user's language.
class FailedWrite : public ModbusChannel {
public:
    explicit FailedWrite(ModbusChannel &inner) : m_inner(inner) {}

    bool writeRegister(std::uint16_t address, std::uint16_t value, std::string *error) override
    {
        return note(address, 1, m_inner.writeRegister(address, value, error), error);
    }
    bool writeRegisters(std::uint16_t address, const std::vector<std::uint16_t> &values,
                        std::string *error) override
    {
        return note(address, values.size(), m_inner.writeRegisters(address, values, error), error);
    }
    void close() override { m_inner.close(); }

    std::string message() const
    {
        const std::string reason = windowText(m_reason);
        if (m_count <= 1)
            return i18n::format(i18n::tr(texts::kTextWriteFailedRegister), unsigned(m_first),
                                reason.c_str());
        return i18n::format(i18n::tr(texts::kTextWriteFailedRegisters), unsigned(m_first),
                            unsigned(m_first + m_count - 1), reason.c_str());
    }

private:
    bool note(std::uint16_t first, std::size_t count, bool ok, const std::string *error)
    {
        if (!ok) {
            m_first = first;
            m_count = count;
            m_reason = error != nullptr ? *error : std::string();
        }
        return ok;
    }

    ModbusChannel &m_inner;
    std::uint16_t m_first = 0;
    std::size_t m_count = 0;
    std::string m_reason;
};

} // namespace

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
    if (!textRegisters(line.positional().at(1).toStdString(), line.positional().at(2).toStdString(),
                       &registers, &unsupported))
        return fail(i18n::format(i18n::tr(texts::kUnsupportedCharacters), unsupported.c_str()));
    Warnings warnings(line.parser().isSet(strict));
    for (int number = 1; number <= 2; ++number)
        if (const auto warning = lineWarning(number, line.positional().at(number).toStdString());
            warning && !warnings.warn(*warning))
            return kExitFailed;

    ModbusSettings settings;
    settings.responseTimeout = std::chrono::milliseconds(*timeoutMs);
    settings.repeats = *repeats;
    // A device that answers later than the timeout answers each repeat too:
    // those answers must not pass for the next request's.
    settings.matchAnswers = true;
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
    FailedWrite watched(*channel);
    if (!sendTextRegisters(watched, registers, clock, &message))
        return fail(port + ": " + watched.message());
    return kExitDone;
}
