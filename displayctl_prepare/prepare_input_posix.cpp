/*
 * The POSIX side of both classes, done with plain descriptors: stderr is pointed at /dev/null and
 * later back at its saved copy, and an input is opened by the raw bytes of its name.
 */
#include "prepare_input.h"

#include <fcntl.h>
#include <unistd.h>

std::intptr_t QuietDecoders::silenceStandardError()
{
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        ::close(null);
    }
    return saved;
}

void QuietDecoders::restoreStandardError(std::intptr_t saved)
{
    if (saved >= 0) {
        dup2(static_cast<int>(saved), STDERR_FILENO);
        ::close(static_cast<int>(saved));
    }
}

std::intptr_t InputByBytes::openByBytes(const std::string &bytes, QString *readerPath)
{
    const int fd = ::open(bytes.c_str(), O_RDONLY | O_NONBLOCK); // a FIFO would wait for a writer
    // Descriptor 7 becomes "/proc/self/fd/7". When the open fails the path stays empty, and path()
    // falls back to the name as given.
    if (fd >= 0)
        *readerPath = QStringLiteral("/proc/self/fd/%1").arg(fd);
    return fd;
}

void InputByBytes::close(std::intptr_t file)
{
    if (file >= 0)
        ::close(static_cast<int>(file));
}
