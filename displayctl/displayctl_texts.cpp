/*
 * Turns failure values and numbers into text for the user. The port, Modbus and image functions
 * each map an enum value to a catalogue text through a switch. Text-write failures build on the
 * Modbus text, which in turn appends the library's own words, so one message carries the
 * registers, the problem and the detail.
 */
#include "displayctl_texts.h"

#include <clocale>
#include <cmath>
#include <cstring>

QString trText(const char *english)
{
    return QString::fromUtf8(i18n::tr(english));
}

std::string portProblemText(const PortFailure &failure)
{
    // No default: a problem without words fails the build.
    switch (failure.problem) {
    case PortProblem::None:
        return {};
    case PortProblem::Busy:
        return i18n::tr(texts::kPortBusy);
    case PortProblem::Refused:
        // These words come from the failure itself, so they are passed on without a catalogue
        // lookup.
        return failure.words;
    case PortProblem::Stuck:
        return texts::kPortStuck;
    }
    return {};
}

namespace {

const char *modbusProblemEnglish(ModbusProblem problem)
{
    // No default: a problem without words fails the build.
    switch (problem) {
    case ModbusProblem::NoAnswer:
        return texts::kModbusNoAnswer;
    case ModbusProblem::Refused:
        return texts::kModbusRefused;
    case ModbusProblem::BadAnswer:
        return texts::kModbusBadAnswer;
    // Leaves the switch for the return below, which also catches a value outside the enumeration,
    // so the caller never gets a null pointer.
    case ModbusProblem::PortError:
        break;
    case ModbusProblem::ChannelClosed:
        return texts::kModbusChannelClosed;
    }
    return texts::kModbusPortError;
}

} // namespace

std::string modbusFailureText(const ModbusFailure &failure)
{
    std::string text = i18n::tr(modbusProblemEnglish(failure.problem));
    if (!failure.words.empty())
        text += " (" + failure.words + ")";
    return text;
}

std::string textWriteFailedText(const TextWriteFailure &failure)
{
    const std::string reason = modbusFailureText(failure.why);
    const unsigned first = failure.firstRegister;
    if (failure.count <= 1)
        return i18n::format(i18n::tr(texts::kTextWriteFailedRegister), first, reason.c_str());
    // The last register is inclusive, hence the minus one: first 16000 with count 32 gives 16000
    // to 16031.
    return i18n::format(i18n::tr(texts::kTextWriteFailedRegisters), first,
                        unsigned(first + failure.count - 1), reason.c_str());
}

std::string imageRefusalText(ImageRefusal why)
{
    // No default: a refusal without words fails the build.
    switch (why) {
    case ImageRefusal::None:
        return {};
    case ImageRefusal::Unreadable:
        return i18n::tr(texts::kFileUnreadable);
    case ImageRefusal::NotPng:
        return i18n::tr(texts::kNotPng);
    case ImageRefusal::CorruptPng:
        return i18n::tr(texts::kCorruptPng);
    case ImageRefusal::WrongSize:
        return i18n::tr(texts::kWrongSize);
    case ImageRefusal::UnsupportedFormat:
        return i18n::tr(texts::kUnsupportedFormat);
    }
    return {};
}

std::string decimal(double value, int decimals)
{
    long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // Works on a scaled whole number, so a round-up carries into the integer part: 9.96 with 1
    // decimal gives 100, then "10" and "0".
    const long scaled = std::lround(std::fabs(value) * double(scale));
    // The sign depends on the rounded value: -0.04 with 1 decimal scales to 0 and prints 0.0, not
    // -0.0.
    std::string text = (value < 0 && scaled != 0 ? "-" : "") + std::to_string(scaled / scale);
    if (decimals > 0) {
        const std::string fraction = std::to_string(scaled % scale);
        const char *point = std::localeconv()->decimal_point;
        // Restores the zeros that the remainder loses: 305 at scale 100 leaves 5, padded to "05".
        text += (point != nullptr && *point != '\0' ? point : ".") +
                std::string(std::size_t(decimals) - fraction.size(), '0') + fraction;
    }
    return text;
}
