#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// Arguments are bytes, and a file name need not be UTF-8. Each argument
// becomes a QString in which valid UTF-8 is decoded and every other byte
// stands as a lone surrogate U+DC80..U+DCFF (as Python's "surrogateescape"
// does), so that argumentBytes gives back exactly the bytes that were given.
// QCoreApplication::arguments() would put U+FFFD there instead.
QStringList argumentsFromBytes(int argc, char **argv);
// The program's arguments as the system hands them over, in
// command_line_<system>.cpp: argumentsFromBytes of argv on POSIX systems; on
// Windows the command line's own UTF-16, which argv's ANSI code page would
// lose for any character outside it.
QStringList programArguments(int argc, char **argv);
QString argumentFromBytes(const std::string &bytes);
std::string argumentBytes(const QString &argument);

// The options that several commands share, made once so that they read and
// behave the same in each.
namespace shared_options {
// -q/--quiet: nothing but errors.
QCommandLineOption quiet();
// --trace: every frame on the line to stderr; what says what the command traces.
QCommandLineOption trace(const QString &what);
// --NAME-ms MS, with its default in the help and as the value.
QCommandLineOption milliseconds(const QString &name, const QString &what, int defaultMs);
// --strict: every warning is an error.
QCommandLineOption strict();
} // namespace shared_options

// One command's parser, GNU style, with -h/--help and --version. Its help
// and its usage errors are in the user's language, as every other text of
// displayctl.
class CommandLine {
public:
    // name: "send-image", or empty for displayctl itself; arguments: the
    // positional arguments as the usage line shows them.
    CommandLine(const QString &name, const QString &arguments, const QString &summary,
                const QList<QCommandLineOption> &options, int minArguments, int maxArguments);

    // arguments[0] is the program. Empty when the command should run;
    // otherwise the exit status, help, version or usage error already printed.
    std::optional<int> parse(const QStringList &arguments);

    const QCommandLineParser &parser() const { return m_parser; }
    QStringList positional() const { return m_parser.positionalArguments(); }

    // The option's value as a whole number from min to max; empty, with the
    // usage error printed, when it isn't one.
    std::optional<int> number(const QCommandLineOption &option, int min, int max) const;

    // More exit statuses than every command has, for the help's exit line:
    // "130 interrupted", say.
    void addExitStatuses(const QString &text) { m_moreExits = text; }

    QString helpText() const;
    // Prints the problem and where to find help; returns the usage status.
    int usageError(const QString &problem) const;

private:
    // The parser's complaint, with an unknown option named as it was typed.
    QString parseError(const QStringList &arguments) const;

    QString m_name;
    QString m_arguments;
    QString m_summary;
    QList<QCommandLineOption> m_options;
    int m_minArguments;
    int m_maxArguments;
    QString m_moreExits;
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
};
