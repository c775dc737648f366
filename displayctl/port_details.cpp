/*
 * Describes a serial port in one line, from what Qt knows of it and from the links that lead to
 * it. describePort appends each value through add, which drops empty ones, so an unknown port
 * gives just its name.
 */
#include "port_details.h"

#include "displayctl_texts.h"

#include <QSerialPortInfo>
#include <QString>

#include <filesystem>

namespace {

void add(std::string &text, const char *key, const QString &value)
{
    if (!value.isEmpty())
        text += std::string("  ") + key + "=\"" + value.toStdString() + "\"";
}

} // namespace

std::string linkTo(const std::string &port, const std::string &directory)
{
    std::error_code error;
    // Resolved once, so that a port given as a link itself still compares equal.
    const auto target = std::filesystem::canonical(port, error);
    if (error)
        return {};
    std::string links;
    // A directory that can't be opened gives an empty range, hence no links.
    for (const auto &entry : std::filesystem::directory_iterator(directory, error)) {
        // A code of its own for each entry: a dangling link is skipped and the listing goes on.
        std::error_code ignored;
        if (std::filesystem::canonical(entry.path(), ignored) == target && !ignored) {
            if (!links.empty())
                links += ' ';
            links += entry.path().string();
        }
    }
    return links;
}

std::string describePort(const std::string &port)
{
    const QSerialPortInfo info(QString::fromStdString(port));
    std::string text = port;
    add(text, i18n::tr(texts::kDescriptionKey), info.description());
    add(text, i18n::tr(texts::kManufacturerKey), info.manufacturer());
    add(text, i18n::tr(texts::kSerialNumberKey), info.serialNumber());
    add(text, "by-id", QString::fromStdString(linkTo(port, "/dev/serial/by-id")));
    return text;
}
