#include "command_line.h"

#include "output.h"

#include <algorithm>
#include <cstdio>

namespace {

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

} // namespace

namespace shared_options {

QCommandLineOption quiet()
{
    return QCommandLineOption(QStringList{QStringLiteral("q"), QStringLiteral("quiet")},
                              QStringLiteral("Não mostra nada além dos erros."));
}

QCommandLineOption trace(const QString &what)
{
    return QCommandLineOption(QStringLiteral("trace"),
                              QStringLiteral("Mostra em stderr, com hora e em hexadecimal, ") +
                                  what + QLatin1Char('.'));
}

QCommandLineOption milliseconds(const QString &name, const QString &what, int defaultMs)
{
    const QString value = QString::number(defaultMs);
    return QCommandLineOption(name + QStringLiteral("-ms"),
                              what + QStringLiteral(" (padrão: ") + value + QStringLiteral(")."),
                              QStringLiteral("MS"), value);
}

} // namespace shared_options

CommandLine::CommandLine(const QString &name, const QString &arguments, const QString &summary,
                         const QList<QCommandLineOption> &options, int minArguments,
                         int maxArguments)
    : m_name(name), m_arguments(arguments), m_summary(summary), m_options(options),
      m_minArguments(minArguments), m_maxArguments(maxArguments),
      m_help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
             QStringLiteral("Mostra esta ajuda e sai.")),
      m_version(QStringLiteral("version"), QStringLiteral("Mostra a versão e sai."))
{
    m_options.prepend(m_version);
    m_options.prepend(m_help);
    m_parser.addOptions(m_options);
}

std::optional<int> CommandLine::parse(const QStringList &arguments)
{
    if (!m_parser.parse(arguments))
        return usageError(m_parser.errorText());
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
        return usageError(QStringLiteral("faltam argumentos: ") + m_arguments);
    if (count > m_maxArguments)
        return usageError(QStringLiteral("argumentos a mais: ") +
                          m_parser.positionalArguments().mid(m_maxArguments).join(u' '));
    return std::nullopt;
}

std::optional<int> CommandLine::number(const QCommandLineOption &option, int min, int max) const
{
    bool ok = false;
    const QString text = m_parser.value(option);
    const int value = text.toInt(&ok);
    if (ok && value >= min && value <= max)
        return value;
    usageError(QStringLiteral("--%1 quer um número inteiro de %2 a %3, não '%4'")
                   .arg(option.names().back())
                   .arg(min)
                   .arg(max)
                   .arg(text));
    return std::nullopt;
}

QString CommandLine::helpText() const
{
    const QString command =
        m_name.isEmpty() ? QStringLiteral("displayctl") : QStringLiteral("displayctl ") + m_name;
    QString text = QStringLiteral("Uso: ") + command + QStringLiteral(" [opções]");
    if (!m_arguments.isEmpty())
        text += QLatin1Char(' ') + m_arguments;
    text += QStringLiteral("\n\n") + m_summary + QStringLiteral("\n\nOpções:\n");
    qsizetype width = 0;
    for (const QCommandLineOption &option : m_options)
        width = std::max(width, optionNames(option).size());
    for (const QCommandLineOption &option : m_options) {
        text += QStringLiteral("  ") + optionNames(option).leftJustified(width + 2) +
                option.description() + QLatin1Char('\n');
    }
    text += QStringLiteral("\nSaída: 0 feito, 1 recusado ou falhou (o motivo em stderr), "
                           "2 erro de uso.\n");
    return text;
}

int CommandLine::usageError(const QString &problem) const
{
    const QString command =
        m_name.isEmpty() ? QStringLiteral("displayctl") : QStringLiteral("displayctl ") + m_name;
    writeError(problem.toStdString());
    writeError(QStringLiteral("Tente '%1 --help'.").arg(command).toStdString());
    return kExitUsage;
}
