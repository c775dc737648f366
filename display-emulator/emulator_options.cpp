/*
 * Turns the command-line arguments into an EmulatorCommandLine, or into a text and an exit status
 * when the program should end at once. Constant tables describe the options, and both the parser
 * and the help walk them, so a new row shows up in both. Each argument is looked up among the
 * plain flags, the fault flags and then the options with a value. The first mistake ends the
 * parsing with status 2, a request for help ends it with status 0, and otherwise the filled
 * options come back.
 */
#include "emulator_options.h"

#include <charconv>
#include <cstddef>
#include <limits>

namespace {

// A switch without a value.
struct FlagRow {
    const char *name;
    const char *help;
    // A pointer to member, so one line in the parser can set whichever bool the row names.
    bool EmulatorCommandLine::*field;
};

// An option that takes a whole number within [min, max].
struct NumberRow {
    const char *name;
    const char *valueName;
    const char *help;
    // Both bounds are accepted values; a number is refused below min or above max.
    long long min;
    long long max;
    const char *needs; // said when the value is refused
    // Called after the range check, so a setter may narrow the number to int when the row's max
    // fits one.
    void (*set)(EmulatorCommandLine &, long long);
};

// An option that takes a text.
struct TextRow {
    const char *name;
    const char *valueName;
    const char *help;
    void (*set)(EmulatorCommandLine &, const std::string &);
};

// Stands for no upper bound: whatever wholeNumber can read passes this limit.
constexpr long long kMaxBytes = std::numeric_limits<long long>::max();

const FlagRow kFlags[] = {
    {"no-window", "Show no window.", &EmulatorCommandLine::noWindow},
};

// Fault switches without a value, one row each.
struct FaultFlagRow {
    const char *name;
    const char *help;
    // Points into EmulatorFaults, not EmulatorCommandLine, which is why these rows need their own
    // type; the parser applies it to options.faults.
    bool EmulatorFaults::*field;
};
const FaultFlagRow kFaultFlags[] = {
    {"silent-text", "Fault: leave the text requests unanswered.", &EmulatorFaults::silentText},
    {"bad-crc", "Fault: answer the text requests with a bad CRC.", &EmulatorFaults::badCrc},
    {"baud-pace", "Fault: take bytes no faster than 115200 baud carries them.",
     &EmulatorFaults::baudPace},
};

const TextRow kTexts[] = {
    {"port", "PATH", "Serial device to open; without it a pseudo-terminal is created.",
     [](EmulatorCommandLine &o, const std::string &v) { o.port = v; }},
    {"snapshot", "FILE.png", "Write the screen to this PNG after every change.",
     [](EmulatorCommandLine &o, const std::string &v) { o.snapshotPath = v; }},
};

// The limits keep the int casts lossless, since 600000 is the largest value that reaches one. Byte
// counts are handed on as long long. Stopping after 0 bytes is allowed, while dropping the line
// needs at least 1.
const NumberRow kNumbers[] = {
    {"timeout-ms", "N",
     "Quiet time after which a picture that stopped part-way is given up (2000).", 1, 600000,
     "a positive number of milliseconds",
     [](EmulatorCommandLine &o, long long v) { o.timeoutMs = int(v); }},
    {"reply-late-ms", "N", "Fault: answer the text requests N milliseconds late.", 1, 600000,
     "a number of milliseconds from 1 to 600000",
     [](EmulatorCommandLine &o, long long v) { o.faults.replyLateMs = int(v); }},
    {"exception", "CODE",
     "Fault: answer the text requests with this Modbus exception code (1-255).", 1, 255,
     "a Modbus exception code from 1 to 255",
     [](EmulatorCommandLine &o, long long v) { o.faults.exceptionCode = int(v); }},
    {"stop-reading-after", "N", "Fault: take no more bytes from the line after N.", 0, kMaxBytes,
     "a number of bytes",
     [](EmulatorCommandLine &o, long long v) { o.faults.stopReadingAfter = v; }},
    {"drop-after", "N", "Fault: hang up the line after N bytes, as a pulled cable.", 1, kMaxBytes,
     "a number of bytes from 1",
     [](EmulatorCommandLine &o, long long v) { o.faults.dropAfter = v; }},
};

// Reads the text as a decimal number and accepts it only if all of it was used. "12x" stops at the
// x, so at differs from end and nothing is returned; a leading space or plus sign and a number too
// large for long long fail as well. A minus sign is read, and the caller's range check deals with
// the result.
std::optional<long long> wholeNumber(const std::string &text)
{
    long long value = 0;
    const char *end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

// Leaves the options unset, which is how main tells that it has to print the text and end.
EmulatorOptionsResult usage(const std::string &problem)
{
    EmulatorOptionsResult result;
    result.status = 2;
    result.text = "display-emulator: " + problem + "\nTry 'display-emulator --help'.\n";
    return result;
}

// Takes the table by reference so that its length is deduced and a row can be added without a
// count to update. Names match in full, with no abbreviations. The result points into a constant
// table and stays valid for the whole run; null means no such name.
template <typename Row, std::size_t N>
const Row *find(const Row (&rows)[N], const std::string &name)
{
    for (const Row &row : rows)
        if (name == row.name)
            return &row;
    return nullptr;
}

// Appends one entry with its help starting at column 30. "-h, --help" has 10 characters and an
// indent of 2, so 18 spaces follow. A left part of 28 characters or more would leave no gap, so
// its help goes on the next line at the same column.
void helpLine(std::string &out, const std::string &left, const char *help)
{
    constexpr std::size_t kColumn = 30;
    out += "  " + left;
    out += left.size() + 2 < kColumn ? std::string(kColumn - left.size() - 2, ' ') : "\n" + std::string(kColumn, ' ');
    out += help;
    out += '\n';
}

} // namespace

std::string emulatorHelp()
{
    std::string out = "Usage: display-emulator [options]\n"
                      "Plays the display device on a serial line: takes the picture and the text "
                      "lines and shows what the device would show.\n\nOptions:\n";
    helpLine(out, "-h, --help", "Show this help and exit.");
    for (const TextRow &row : kTexts)
        helpLine(out, std::string("--") + row.name + " " + row.valueName, row.help);
    for (const FlagRow &row : kFlags)
        helpLine(out, std::string("--") + row.name, row.help);
    for (const NumberRow &row : kNumbers)
        helpLine(out, std::string("--") + row.name + " " + row.valueName, row.help);
    for (const FaultFlagRow &row : kFaultFlags)
        helpLine(out, std::string("--") + row.name, row.help);
    return out;
}

EmulatorOptionsResult parseEmulatorOptions(const std::vector<std::string> &arguments)
{
    EmulatorCommandLine options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // Ends the options. There are no positional arguments, so anything after it is an error.
        if (argument == "--")
            return i + 1 < arguments.size() ? usage("unexpected argument '" + arguments[i + 1] + "'")
                                            : EmulatorOptionsResult{options, {}, 0};
        // Returns at once, so mistakes later in the arguments are not reported; an earlier one has
        // already returned.
        if (argument == "-h" || argument == "--help")
            return {std::nullopt, emulatorHelp(), 0};
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (argument.rfind("--", 0) != 0)
            return usage("unexpected argument '" + argument + "'");

        // For "--timeout-ms=500" the sign is at 12, so the name is the 10 characters from position
        // 2. The first sign splits, so "--port=a=b" has the value "a=b".
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos
                                                                                : equals - 2);
        // Kept optional to tell "--port=", an empty value, from "--port", whose value is the next
        // argument.
        std::optional<std::string> attached;
        if (equals != std::string::npos)
            attached = argument.substr(equals + 1);

        if (const FlagRow *row = find(kFlags, name)) {
            if (attached)
                return usage("option '--" + name + "' takes no value");
            options.*(row->field) = true;
            continue;
        }
        if (const FaultFlagRow *row = find(kFaultFlags, name)) {
            if (attached)
                return usage("option '--" + name + "' takes no value");
            options.faults.*(row->field) = true;
            continue;
        }
        const TextRow *text = find(kTexts, name);
        const NumberRow *number = find(kNumbers, name);
        if (text == nullptr && number == nullptr)
            return usage("unknown option '" + argument + "'");
        std::string value;
        if (attached) {
            value = *attached;
        } else if (i + 1 < arguments.size()) {
            // Steps over the value so the loop does not read it as an option. It is taken as it
            // stands, even when it begins with dashes.
            value = arguments[++i];
        } else {
            return usage("option '--" + name + "' needs a value");
        }
        if (text != nullptr) {
            text->set(options, value);
            continue;
        }
        const std::optional<long long> parsed = wholeNumber(value);
        if (!parsed || *parsed < number->min || *parsed > number->max)
            return usage("--" + name + " needs " + number->needs + ", not '" + value + "'");
        // A repeated option overwrites the earlier value, so the last one counts.
        number->set(options, *parsed);
    }
    return {options, {}, 0};
}
