#include "port_lock.h"

#include <cerrno>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#define PORT_LOCK_POSIX 1
#endif

PortLock::~PortLock()
{
    release();
}

PortLock::PortLock(PortLock &&other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

PortLock &PortLock::operator=(PortLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

PortLock::Outcome PortLock::acquire(const std::string &path, std::string *error)
{
    release();
#ifdef PORT_LOCK_POSIX
    // Non-blocking, or a modem line without carrier would hold us in open().
    // Opening a terminal changes nothing on it, so a holder is not disturbed.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        if (isBusyError(code))
            return Outcome::Busy;
        if (error != nullptr)
            *error = std::generic_category().message(code);
        return Outcome::Failed;
    }
    const int code = lockPort(fd);
    if (code != 0) {
        ::close(fd);
        if (isBusyError(code))
            return Outcome::Busy;
        if (error != nullptr)
            *error = std::generic_category().message(code);
        return Outcome::Failed;
    }
    m_fd = fd;
#else
    // Windows opens a serial port for one handle only.
    (void)path;
    (void)error;
#endif
    return Outcome::Held;
}

bool PortLock::take(const std::string &path, std::string *error)
{
    std::string reason;
    switch (acquire(path, &reason)) {
    case Outcome::Held:
        return true;
    case Outcome::Busy:
        reason = messages::kPortBusy;
        break;
    case Outcome::Failed:
        break;
    }
    if (error != nullptr)
        *error = reason;
    return false;
}

void PortLock::release()
{
#ifdef PORT_LOCK_POSIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
    m_fd = -1;
}

int lockPort(int fd)
{
#ifdef PORT_LOCK_POSIX
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? EBUSY : errno;
    }
#else
    (void)fd;
#endif
    return 0;
}

int enterExclusiveMode(int fd)
{
#if defined(PORT_LOCK_POSIX) && defined(TIOCEXCL)
    if (::ioctl(fd, TIOCEXCL) != 0)
        return errno;
#else
    (void)fd;
#endif
    return 0;
}

int leaveExclusiveMode(int fd)
{
#if defined(PORT_LOCK_POSIX) && defined(TIOCNXCL)
    if (::ioctl(fd, TIOCNXCL) != 0)
        return errno;
#else
    (void)fd;
#endif
    return 0;
}

bool isBusyError(int error)
{
    return error == EBUSY || error == EWOULDBLOCK;
}
