/*
 * Carries arguments between raw bytes and QString, builds the options that commands share, and
 * runs the parsing, help and usage errors of one command. A command constructs a CommandLine,
 * calls parse, and stops with the returned status if there is one; number and positional read the
 * parser's result, so they come after parse. Help text is laid out from the same option list that
 * the parser was given, so the two can't drift apart.
 */
#include "command_line.h"

#include "displayctl_texts.h"
#include "output.h"

#include <algorithm>
#include <cstdio>

namespace {

// Names q and quiet give "-q, --quiet"; trace alone gives "    --trace", its four spaces standing
// in for the width of "-q, ".
QString optionNames(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString text = names.join(QStringLiteral(", "));
    // Long-only options line up with the long names of the others.
    if (option.names().front().size() > 1)
        text.prepend(QStringLiteral("    "));
    if (!option.valueName().isEmpty())
        text += QLatin1Char(' ') + option.valueName();
    return text;
}

// Byte 0xFF becomes U+DCFF. A lone low surrogate never comes out of valid UTF-8, so an escaped
// byte can't be mistaken for a decoded character.
constexpr char16_t kEscapedByte = 0xDC00;

// The length of the well-formed UTF-8 sequence at bytes[at] (the Unicode
// Standard, table 3-7: no overlong forms, no surrogates, nothing past
// U+10FFFF), or 0 when the byte there starts none.
std::size_t sequenceLength(const std::string &bytes, std::size_t at)
{
    // char may be signed, and a negative value would pass the test for ASCII below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // Some lead bytes narrow this range: E0 80 80 would be overlong, ED A0 80 would be the
    // surrogate U+D800, and F4 90 80 80 would lie past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        // Continuation bytes 0x80 to 0xBF, the overlong leads C0 and C1, and F5 to FF can't start
        // a sequence.
        return 0;
    }
    // The length is tested first, so a sequence cut off at the end of the string is turned down
    // without reading past it.
    if (at + length > bytes.size() || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

// U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC. The
// caller must not pass a surrogate, which would be encoded as if it were a character.
void appendUtf8(std::string &bytes, char32_t code)
{
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xC0 | code >> 6);
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes += static_cast<char>(0xE0 | code >> 12);
        bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | code >> 18);
        bytes += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

QString argumentFromBytes(const std::string &bytes)
{
    QString text;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, at);
        if (length == 0) {
            text += QChar(kEscapedByte + static_cast<unsigned char>(bytes[at]));
            // Moves on by a single byte, so that a valid sequence right after the bad byte is
            // still decoded. A trailing E2 82 becomes U+DCE2 U+DC82.
            ++at;
            continue;
        }
        text += QString::fromUtf8(bytes.data() + at, static_cast<qsizetype>(length));
        at += length;
    }
    return text;
}

std::string argumentBytes(const QString &argument)
{
    std::string bytes;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const char16_t unit = argument.at(i).unicode();
        // Pairs must be tested before escapes, because the low half can fall in the escape range:
        // U+1F480 is D83D DC80 and has to give F0 9F 92 80, not a bare byte 0x80.
        if (QChar::isHighSurrogate(unit) && i + 1 < argument.size() &&
            QChar::isLowSurrogate(argument.at(i + 1).unicode())) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, argument.at(i + 1).unicode()));
            ++i;
        } else if (unit >= kEscapedByte + 0x80 && unit <= kEscapedByte + 0xFF) {
            // The escapes start at 0x80, since bytes below that are ASCII and are never escaped.
            bytes += static_cast<char>(unit - kEscapedByte);
        } else if (QChar::isSurrogate(unit)) {
            // Any other unpaired surrogate has no UTF-8 form, so U+FFFD takes its place.
            appendUtf8(bytes, QChar::ReplacementCharacter);
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

QStringList argumentsFromBytes(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(argumentFromBytes(argv[i]));
    return arguments;
}

namespace shared_options {

QCommandLineOption quiet()
{
    return QCommandLineOption(QStringList{QStringLiteral("q"), QStringLiteral("quiet")},
                              trText(texts::kQuietOption));
}

QCommandLineOption trace(const QString &what)
{
    return QCommandLineOption(QStringLiteral("trace"),
                              QString::fromStdString(i18n::format(i18n::tr(texts::kTraceOption),
                                                                  what.toUtf8().constData())));
}

// The name "idle" makes --idle-ms. As the default is also the option's value, number reads it the
// same way whether or not the option was given.
QCommandLineOption milliseconds(const QString &name, const QString &what, int defaultMs)
{
    const QString value = QString::number(defaultMs);
    return QCommandLineOption(
        name + QStringLiteral("-ms"),
        QString::fromStdString(i18n::format(i18n::tr(texts::kMillisecondsOption),
                                            what.toUtf8().constData(), defaultMs)),
        QStringLiteral("MS"), value);
}

QCommandLineOption strict()
{
    return QCommandLineOption(QStringLiteral("strict"), trText(texts::kStrictOption));
}

} // namespace shared_options

CommandLine::CommandLine(const QString &name, const QString &arguments, const QString &summary,
                         const QList<QCommandLineOption> &options, int minArguments,
                         int maxArguments)
    : m_name(name), m_arguments(arguments), m_summary(summary), m_options(options),
      m_minArguments(minArguments), m_maxArguments(maxArguments),
      m_help(QStringList{QStringLiteral("h"), QStringLiteral("help")}, trText(texts::kHelpOption)),
      m_version(QStringLiteral("version"), trText(texts::kVersionOption))
{
    // Prepending version and then help puts --help first and --version second in the help, ahead
    // of the command's own options.
    m_options.prepend(m_version);
    m_options.prepend(m_help);
    m_parser.addOptions(m_options);
}

std::optional<int> CommandLine::parse(const QStringList &arguments)
{
    // A failed parse wins over --help: an unknown option is reported even when help was asked for
    // too.
    if (!m_parser.parse(arguments))
        return usageError(parseError(arguments));
    // Help and version are answered before the arguments are counted, so they work without the
    // required ones.
    if (m_parser.isSet(m_help)) {
        writeOut(helpText());
        return kExitDone;
    }
    if (m_parser.isSet(m_version)) {
        writeOut(QStringLiteral("displayctl " DISPLAYCTL_VERSION "\n"));
        return kExitDone;
    }
    const auto count = m_parser.positionalArguments().size();
    if (count < m_minArguments)
        return usageError(QString::fromStdString(
            i18n::format(i18n::tr(texts::kMissingArguments), m_arguments.toUtf8().constData())));
    // Just the surplus is named: with at most 2 allowed, "a b c d" complains about "c d".
    if (count > m_maxArguments)
        return usageError(QString::fromStdString(i18n::format(
            i18n::tr(texts::kExtraArguments),
            argumentBytes(m_parser.positionalArguments().mid(m_maxArguments).join(u' ')).c_str())));
    return std::nullopt;
}

QString CommandLine::parseError(const QStringList &arguments) const
{
    const QStringList unknown = m_parser.unknownOptionNames();
    // Other complaints, such as an option without its value, keep the parser's own wording.
    if (unknown.isEmpty())
        return m_parser.errorText();
    // The parser names an option without its dashes; the person typed them.
    QStringList typed;
    for (const QString &name : unknown) {
        const QString longName = QStringLiteral("--") + name;
        // A name of several letters must have had two dashes, but "x" may come from -x or --x. The
        // arguments are searched for "--x" or "--x=...", and without a match it is shown as "-x".
        // The search skips the program's name, so the list must not be empty.
        const bool asLong =
            name.size() > 1 ||
            std::any_of(arguments.begin() + 1, arguments.end(), [&](const QString &argument) {
                return argument == longName || argument.startsWith(longName + QLatin1Char('='));
            });
        typed << (asLong ? longName : QStringLiteral("-") + name);
    }
    if (typed.size() == 1)
        return QString::fromStdString(
            i18n::format(i18n::tr(texts::kUnknownOption), argumentBytes(typed.front()).c_str()));
    return QString::fromStdString(i18n::format(
        i18n::tr(texts::kUnknownOptions), argumentBytes(typed.join(QStringLiteral(", "))).c_str()));
}

std::optional<int> CommandLine::number(const QCommandLineOption &option, int min, int max) const
{
    bool ok = false;
    const QString text = m_parser.value(option);
    const int value = text.toInt(&ok);
    // Both ends of the range are allowed; toInt also clears ok for text that overflows an int.
    if (ok && value >= min && value <= max)
        return value;
    // The status is dropped here, so a caller that gets an empty result has to return the usage
    // status itself.
    usageError(QString::fromStdString(i18n::format(i18n::tr(texts::kNeedsWholeNumber),
                                                   option.names().back().toUtf8().constData(), min,
                                                   max, argumentBytes(text).c_str())));
    return std::nullopt;
}

QString CommandLine::helpText() const
{
    const QString command =
        m_name.isEmpty() ? QStringLiteral("displayctl") : QStringLiteral("displayctl ") + m_name;
    QString text =
        QString::fromStdString(i18n::format(i18n::tr(texts::kUsage), command.toUtf8().constData()));
    if (!m_arguments.isEmpty())
        text += QLatin1Char(' ') + m_arguments;
    text += QStringLiteral("\n\n") + m_summary + QStringLiteral("\n\n") +
            trText(texts::kOptionsHeading) + QLatin1Char('\n');
    // The widest name sets the column. "    --version" is always listed and has 13 characters, so
    // names are padded to at least 15, and "-h, --help" is followed by five spaces.
    qsizetype width = 0;
    for (const QCommandLineOption &option : m_options)
        width = std::max(width, optionNames(option).size());
    for (const QCommandLineOption &option : m_options) {
        text += QStringLiteral("  ") + optionNames(option).leftJustified(width + 2) +
                option.description() + QLatin1Char('\n');
    }
    // The sentence is left open so that a command's extra statuses can join it before the full
    // stop.
    text += QLatin1Char('\n') + trText(texts::kExitStatuses);
    if (!m_moreExits.isEmpty())
        text += QStringLiteral(", ") + m_moreExits;
    text += QStringLiteral(".\n");
    return text;
}

int CommandLine::usageError(const QString &problem) const
{
    const QString command =
        m_name.isEmpty() ? QStringLiteral("displayctl") : QStringLiteral("displayctl ") + m_name;
    // Escaped bytes in the problem text go out as the bytes they stand for.
    writeError(argumentBytes(problem));
    writeError(i18n::format(i18n::tr(texts::kTryHelp), command.toUtf8().constData()));
    return kExitUsage;
}
