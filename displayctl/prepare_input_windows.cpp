#include "prepare_input.h"

#include <QLoggingCategory>

#include <fcntl.h>
#include <io.h>

QuietDecoders::QuietDecoders() : m_saved(_dup(2))
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    const int null = _open("NUL", _O_WRONLY);
    if (null >= 0) {
        _dup2(null, 2);
        _close(null);
    }
}

QuietDecoders::~QuietDecoders()
{
    if (m_saved >= 0) {
        _dup2(static_cast<int>(m_saved), 2);
        _close(static_cast<int>(m_saved));
    }
}

// Windows names files in UTF-16, which Qt's QString carries whole: every
// name reaches the reader as it is, with no file to open by its bytes.
InputByBytes::InputByBytes(const QString &name) : m_name(name) {}

InputByBytes::~InputByBytes() = default;
