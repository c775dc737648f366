/*
 * Reads the command line into an EmulatorCommandLine and builds the help and the error messages in
 * the user's language. The tables hold option names with untranslated texts, which are translated
 * when printed. Arguments meant for QApplication are recognised and stepped over, and the rest are
 * matched against the tables. Both successful ways out pass through finished, which refuses
 * options that conflict; a mistake yields status 2 and help status 0, each with a text in place of
 * options.
 */
#include "emulator_options.h"

#include "emulator_texts.h"
#include "i18n.h"

#include <charconv>
#include <cstddef>
#include <limits>

namespace {

// A switch without a value.
struct FlagRow {
    const char *name;
    // The untranslated text: a table is filled once, while the translation is looked up by
    // helpLine at the time of printing.
    const char *help;
    // Names the bool to set, so the parser needs no branch per flag.
    bool EmulatorCommandLine::*field;
};

// An option that takes a whole number within [min, max].
struct NumberRow {
    const char *name;
    const char *valueName;
    const char *help;
    long long min;
    long long max;
    // Also untranslated; it is translated separately and then inserted into the message about the
    // bad value.
    const char *needs; // said when the value is refused
    // Gets a number already checked against min and max.
    void (*set)(EmulatorCommandLine &, long long);
};

// An option that takes a text.
struct TextRow {
    const char *name;
    const char *valueName;
    const char *help;
    void (*set)(EmulatorCommandLine &, const std::string &);
};

// The largest number that can be parsed at all, so such a row has a lower bound only.
constexpr long long kMaxBytes = std::numeric_limits<long long>::max();

const FlagRow kFlags[] = {
    {"no-window", texts::kNoWindowOption, &EmulatorCommandLine::noWindow},
};

// Fault switches without a value, one row each.
struct FaultFlagRow {
    const char *name;
    const char *help;
    // A member of EmulatorFaults, reached through options.faults; a FlagRow could not hold this
    // pointer.
    bool EmulatorFaults::*field;
};
const FaultFlagRow kFaultFlags[] = {
    {"silent-text", texts::kSilentTextOption, &EmulatorFaults::silentText},
    {"bad-crc", texts::kBadCrcOption, &EmulatorFaults::badCrc},
    {"baud-pace", texts::kBaudPaceOption,
     &EmulatorFaults::baudPace},
};

const TextRow kTexts[] = {
    {"port", "PATH", texts::kPortOption,
     [](EmulatorCommandLine &o, const std::string &v) { o.port = v; }},
    {"link", "PATH", texts::kLinkOption,
     [](EmulatorCommandLine &o, const std::string &v) { o.linkPath = v; }},
    {"snapshot", "FILE.png", texts::kSnapshotOption,
     [](EmulatorCommandLine &o, const std::string &v) { o.snapshotPath = v; }},
};

// The bounds decide what is refused: exception code 255 passes and 256 does not. They also keep
// the values cast to int within its range.
const NumberRow kNumbers[] = {
    {"timeout-ms", "N",
     texts::kTimeoutOption, 1, 600000,
     texts::kNeedsMilliseconds,
     [](EmulatorCommandLine &o, long long v) { o.timeoutMs = int(v); }},
    {"reply-late-ms", "N", texts::kReplyLateOption, 1, 600000,
     texts::kNeedsLateMilliseconds,
     [](EmulatorCommandLine &o, long long v) { o.faults.replyLateMs = int(v); }},
    {"exception", "CODE",
     texts::kExceptionOption, 1, 255,
     texts::kNeedsExceptionCode,
     [](EmulatorCommandLine &o, long long v) { o.faults.exceptionCode = int(v); }},
    {"stop-reading-after", "N", texts::kStopReadingOption, 0, kMaxBytes,
     texts::kNeedsBytes,
     [](EmulatorCommandLine &o, long long v) { o.faults.stopReadingAfter = v; }},
    {"drop-after", "N", texts::kDropAfterOption, 1, kMaxBytes,
     texts::kNeedsBytesFromOne,
     [](EmulatorCommandLine &o, long long v) { o.faults.dropAfter = v; }},
};

// The options QApplication takes for itself (Qt's "QGuiApplication" and
// "QApplication" documentation): left in the arguments for it, since the
// window's place and look are chosen that way (-qwindowgeometry).
const char *const kQtOptionsWithValue[] = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin",  "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle", "-display", "-geometry", "-style", "-stylesheet",
    "-session", "-name", "-title",
};
// Kept apart from the list above because these stand alone: skipping a following argument here
// would swallow a real option.
const char *const kQtFlags[] = {"-reverse", "-nograb", "-dograb", "-sync", "-widgetcount"};

// Compares whole arguments, single dash included.
template <std::size_t N>
bool isOneOf(const std::string &argument, const char *const (&names)[N])
{
    for (const char *name : names)
        if (argument == name)
            return true;
    return false;
}

// The whole text has to be a decimal number. "500" gives 500; "500ms", an empty text, a plus sign
// in front or a value beyond long long gives nothing. Negative numbers are read and left to the
// range check.
std::optional<long long> wholeNumber(const std::string &text)
{
    long long value = 0;
    const char *end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

// Sets no options, so the caller prints the text and ends with status 2. The problem has to be
// translated already.
EmulatorOptionsResult usage(const std::string &problem)
{
    EmulatorOptionsResult result;
    result.status = 2;
    result.text = "display-emulator: " + problem + "\n" + i18n::tr(texts::kTryHelp) + "\n";
    return result;
}

// Translates the text and inserts what the user typed. The typed part is passed as an argument and
// not as the format itself.
EmulatorOptionsResult usage(const char *text, const std::string &typed)
{
    return usage(i18n::format(i18n::tr(text), typed.c_str()));
}

// Linear search for an exact name, or null. The array reference lets one template serve all four
// row types and deduce their lengths.
template <typename Row, std::size_t N>
const Row *find(const Row (&rows)[N], const std::string &name)
{
    for (const Row &row : rows)
        if (name == row.name)
            return &row;
    return nullptr;
}

// The options once all are read: those that don't go together refused.
EmulatorOptionsResult finished(const EmulatorCommandLine &options)
{
    // Checked after all arguments are read, so the order of the two options does not matter.
    if (options.port && !options.linkPath.empty())
        return usage(i18n::tr(texts::kLinkWithPort));
    return {options, {}, 0};
}

// Writes the option, then its translated help from column 30 on. "--link PATH" has 11 characters,
// so with the indent of 2 it is followed by 17 spaces; from 28 characters on, the help moves to a
// line of its own. The width is taken from the untranslated left part, so the column is the same
// in all languages.
void helpLine(std::string &out, const std::string &left, const char *help)
{
    constexpr std::size_t kColumn = 30;
    out += "  " + left;
    out += left.size() + 2 < kColumn ? std::string(kColumn - left.size() - 2, ' ') : "\n" + std::string(kColumn, ' ');
    out += i18n::tr(help);
    out += '\n';
}

} // namespace

// Lists the options table by table in row order, so a new row needs no change here. The options
// left to QApplication are not listed.
std::string emulatorHelp()
{
    std::string out = std::string(i18n::tr(texts::kUsage)) + "\n" + i18n::tr(texts::kSummary) +
                      "\n\n" + i18n::tr(texts::kOptionsHeading) + "\n";
    helpLine(out, "-h, --help", texts::kHelpOption);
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
        // Nothing may follow the separator. When nothing does, the options still have to pass the
        // final check.
        if (argument == "--")
            return i + 1 < arguments.size() ? usage(texts::kUnexpectedArgument, arguments[i + 1])
                                            : finished(options);
        // Takes effect where it stands: mistakes before it are reported instead, those after it
        // are not looked at.
        if (argument == "-h" || argument == "--help")
            return {std::nullopt, emulatorHelp(), 0};
        // The Qt options have to be recognised before the prefix test below, which would refuse
        // their single dash.
        if (isOneOf(argument, kQtFlags))
            continue;
        if (isOneOf(argument, kQtOptionsWithValue)) {
            // Skips the value as well, so in "-style fusion" the second word is not taken for a
            // stray argument. A missing value is reported here, before QApplication exists.
            if (++i >= arguments.size())
                return usage(texts::kNeedsValue, argument);
            continue;
        }
        // True unless the argument begins with two dashes, so a lone word, an empty argument and
        // an unknown short option all end here.
        if (argument.rfind("--", 0) != 0)
            return usage(texts::kUnexpectedArgument, argument);

        // In "--link=/tmp/a" the sign is at 6 and the name is the 4 characters from position 2.
        // Without a sign the rest of the argument is the name.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos
                                                                                : equals - 2);
        // Empty optional: no sign was given. An optional holding an empty text: the sign was there
        // with nothing behind it, which still counts as a value.
        std::optional<std::string> attached;
        if (equals != std::string::npos)
            attached = argument.substr(equals + 1);

        if (const FlagRow *row = find(kFlags, name)) {
            if (attached)
                return usage(texts::kTakesNoValue, "--" + name);
            options.*(row->field) = true;
            continue;
        }
        if (const FaultFlagRow *row = find(kFaultFlags, name)) {
            if (attached)
                return usage(texts::kTakesNoValue, "--" + name);
            options.faults.*(row->field) = true;
            continue;
        }
        const TextRow *text = find(kTexts, name);
        const NumberRow *number = find(kNumbers, name);
        // Quotes the argument as typed, including a value attached to it.
        if (text == nullptr && number == nullptr)
            return usage(texts::kUnknownOption, argument);
        std::string value;
        if (attached) {
            value = *attached;
        } else if (i + 1 < arguments.size()) {
            // Moves the index on, so the value is not parsed as an option in the next round. It
            // may itself begin with dashes.
            value = arguments[++i];
        } else {
            return usage(texts::kNeedsValue, "--" + name);
        }
        if (text != nullptr) {
            // Texts are stored unchecked, and a repeated option replaces the earlier text.
            text->set(options, value);
            continue;
        }
        const std::optional<long long> parsed = wholeNumber(value);
        // Text that is not a number and a number out of range get the same message, which states
        // what the option needs. The test of parsed comes first, since an empty optional must not
        // be read.
        if (!parsed || *parsed < number->min || *parsed > number->max)
            return usage(i18n::format(i18n::tr(texts::kBadValue), ("--" + name).c_str(),
                                      i18n::tr(number->needs), value.c_str()));
        number->set(options, *parsed);
    }
    return finished(options);
}
