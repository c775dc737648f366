/*
 * Ties two resources to the life of an object: stderr stays silenced while a QuietDecoders exists,
 * and an input opened by its bytes stays open while its InputByBytes exists.
 */
#include "prepare_input.h"

#include "command_line.h"

#include <QByteArray>
#include <QLoggingCategory>

QuietDecoders::QuietDecoders() : m_saved(silenceStandardError())
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
}

QuietDecoders::~QuietDecoders()
{
    restoreStandardError(m_saved);
}

InputByBytes::InputByBytes(const QString &name) : m_name(name)
{
    const std::string bytes = argumentBytes(name);
    // Equal bytes mean that Qt can open the name itself, so m_path stays empty and m_file stays
    // -1.
    if (QByteArray::fromStdString(bytes) == name.toUtf8())
        return;
    m_file = openByBytes(bytes, &m_path);
}

InputByBytes::~InputByBytes()
{
    close(m_file);
}
