/*
 * Swaps descriptor 2 for /dev/null while a QuietDecoders lives, and opens by its bytes a file
 * whose name isn't UTF-8.
 */
#include "prepare_input.h"

#include "command_line.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <fcntl.h>
#include <unistd.h>

// Saved before the swap, or there would be nothing to give back.
QuietDecoders::QuietDecoders() : m_saved(dup(STDERR_FILENO))
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
    }
}

QuietDecoders::~QuietDecoders()
{
    if (m_saved >= 0) {
        dup2(static_cast<int>(m_saved), STDERR_FILENO);
        close(static_cast<int>(m_saved));
    }
}

InputByBytes::InputByBytes(const QString &name) : m_name(name)
{
    const std::string bytes = argumentBytes(name);
    // Qt can open this name itself, so m_path stays empty and path() gives the name.
    if (QByteArray::fromStdString(bytes) == name.toUtf8())
        return;
    m_file = ::open(bytes.c_str(), O_RDONLY | O_NONBLOCK); // a FIFO would wait for a writer
    // A failed open leaves the name in use.
    if (m_file >= 0)
        m_path = QStringLiteral("/proc/self/fd/%1").arg(m_file);
}

InputByBytes::~InputByBytes()
{
    if (m_file >= 0)
        ::close(static_cast<int>(m_file));
}
