#include "prepare_input.h"

#include <fcntl.h>
#include <io.h>

std::intptr_t QuietDecoders::silenceStandardError()
{
    const int saved = _dup(2);
    const int null = _open("NUL", _O_WRONLY);
    if (null >= 0) {
        _dup2(null, 2);
        _close(null);
    }
    return saved;
}

void QuietDecoders::restoreStandardError(std::intptr_t saved)
{
    if (saved >= 0) {
        _dup2(static_cast<int>(saved), 2);
        _close(static_cast<int>(saved));
    }
}

// Windows names files in UTF-16, which Qt's QString carries whole: every
// name reaches the reader as it is, with no file to open by its bytes.
std::intptr_t InputByBytes::openByBytes(const std::string &, QString *)
{
    return -1;
}

void InputByBytes::close(std::intptr_t) {}
