#include "port_check.h"

#include "port_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int portOpenError(const std::string &path)
{
    // Non-blocking, or a modem line without carrier would hold us here.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno;
    termios settings{};
    int error = ::tcgetattr(fd, &settings) == 0 ? 0 : errno;
    if (error == 0)
        error = lockPort(fd);
    ::close(fd);
    return error;
}
