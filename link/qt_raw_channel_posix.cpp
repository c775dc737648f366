#include "qt_raw_channel.h"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

int descriptorOf(const QSerialPort &port)
{
    return static_cast<int>(port.handle());
}

} // namespace

// The device QSerialPort opens for a name: a bare name is one in /dev.
std::string QtRawChannel::systemLocation(const std::string &name)
{
    if (name.find('/') == std::string::npos)
        return "/dev/" + name;
    return name;
}

// Write-only: a read-write port would want a read notifier, which can't live
// on the probe's plain thread.
QIODevice::OpenMode probeOpenMode()
{
    return QIODevice::WriteOnly;
}

int QtRawChannel::enterExclusiveLine()
{
    return enterExclusiveMode(descriptorOf(m_port));
}

void QtRawChannel::leaveExclusiveLine()
{
    leaveExclusiveMode(descriptorOf(m_port));
}

bool QtRawChannel::writeByte(std::uint8_t byte)
{
    if (!m_port.isOpen()) {
        m_error = EBADF;
        return false;
    }
    // Straight to the descriptor: QSerialPort's write() buffers and reports
    // success even when the far end is gone, and its flush() takes a full
    // buffer (EAGAIN) for a removed device.
    const int fd = descriptorOf(m_port);
    for (;;) {
        const ssize_t written = ::write(fd, &byte, 1);
        if (written == 1)
            return true;
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            m_error = errno;
            return false;
        }
        pollfd pfd{fd, POLLOUT, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(kStallTimeout.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            m_error = errno;
            return false;
        }
        if (ready == 0) {
            m_error = ETIMEDOUT;
            return false;
        }
        if ((pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            m_error = EIO;
            return false;
        }
    }
}

bool QtRawChannel::drain()
{
    if (!m_port.isOpen())
        return false;
    const int fd = descriptorOf(m_port);
    while (::tcdrain(fd) != 0) {
        if (errno != EINTR) {
            m_error = errno;
            return false;
        }
    }
    return true;
}

std::size_t QtRawChannel::queuedOutput() const
{
    if (!m_port.isOpen())
        return 0;
    int queued = 0;
    if (::ioctl(descriptorOf(m_port), TIOCOUTQ, &queued) != 0 || queued < 0)
        return 0;
    return static_cast<std::size_t>(queued);
}
