/*
 * Implements the standard-stream helpers with POSIX descriptors: filling closed ones at start,
 * testing for terminals and writing raw bytes past stdio.
 */
#include "output.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void guardStandardStreams()
{
    // Goes upwards because open returns the lowest free number; descriptor 0 must be filled before
    // 1 is tried.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor, which is fd: the ones below are open.
        const int standIn = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (standIn >= 0 && standIn != fd) {
            ::dup2(standIn, fd);
            ::close(standIn);
        }
    }
}

bool standardOutputIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

bool standardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

int writeStandardOutput(const std::vector<std::uint8_t> &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as EIO, otherwise the loop could spin forever.
        if (n <= 0)
            return n < 0 ? errno : EIO;
        // A write may take only part of the bytes; the next one starts after them.
        done += static_cast<std::size_t>(n);
    }
    return 0;
}
