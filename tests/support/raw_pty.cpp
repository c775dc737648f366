/*
 * Opens a tty and makes it raw before handing out the descriptor.
 */
#include "raw_pty.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int openRaw(const std::string &path, int flags)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | flags);
    if (fd < 0)
        return -1;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return -1;
    }
    // Edits the settings just read, so those cfmakeraw doesn't touch are kept.
    cfmakeraw(&tio);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
