/*
 * Claims a port with flock on a descriptor opened just for the lock, and turns the terminal's
 * exclusive mode on and off. acquire opens the device, hands the descriptor to lockPort and keeps
 * it in m_port; closing it in release is what gives the lock up. Failures travel as errno values,
 * which isBusyError sorts into Busy or Failed.
 */
#include "port_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace {

int descriptorOf(PortHandle port)
{
    return static_cast<int>(port);
}

} // namespace

PortLock::Outcome PortLock::acquire(const std::string &path, PortFailure *failure)
{
    // flock counts a second open of the same device as another holder, so a lock kept here would
    // make re-acquiring its own path report Busy.
    release();
    const auto notHeld = [failure](int code) {
        const bool busy = isBusyError(code);
        if (failure != nullptr) {
            *failure = busy ? PortFailure{PortProblem::Busy, 0, {}}
                            : PortFailure{PortProblem::Refused, code,
                                          std::generic_category().message(code)};
        }
        return busy ? Outcome::Busy : Outcome::Failed;
    };
    // Non-blocking, or a modem line without carrier would hold us in open().
    // Opening a terminal changes nothing on it, so a holder is not disturbed.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return notHeld(errno);
    // Kept in a variable because close() below may change errno.
    const int code = lockPort(fd);
    if (code != 0) {
        ::close(fd);
        return notHeld(code);
    }
    m_port = fd;
    return Outcome::Held;
}

void PortLock::release()
{
    if (m_port != kNoPort)
        ::close(descriptorOf(m_port));
    m_port = kNoPort;
}

int lockPort(PortHandle port)
{
    while (::flock(descriptorOf(port), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? EBUSY : errno;
    }
    return 0;
}

int enterExclusiveMode(PortHandle port)
{
#ifdef TIOCEXCL
    if (::ioctl(descriptorOf(port), TIOCEXCL) != 0)
        return errno;
#else
    (void)port;
#endif
    return 0;
}

int leaveExclusiveMode(PortHandle port)
{
#ifdef TIOCNXCL
    if (::ioctl(descriptorOf(port), TIOCNXCL) != 0)
        return errno;
#else
    (void)port;
#endif
    return 0;
}

bool isBusyError(int error)
{
    return error == EBUSY || error == EWOULDBLOCK;
}
