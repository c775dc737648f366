#include "qt_raw_channel.h"

#include "protocol.h"

#include <QString>

#include <cerrno>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#define RAW_CHANNEL_POSIX 1
#endif

QtRawChannel::~QtRawChannel()
{
    close();
}

namespace {

// The device QSerialPort opens for a name: a bare name is one in /dev.
std::string systemLocation(const std::string &name)
{
#if defined(RAW_CHANNEL_POSIX)
    if (name.find('/') == std::string::npos)
        return "/dev/" + name;
#endif
    return name;
}

} // namespace

bool QtRawChannel::open(const std::string &name, std::string *error)
{
    close();
    // The lock first: QSerialPort's open sets the line up, which must not
    // touch a line that another holder is using (root passes exclusive mode).
    if (!m_lock.take(systemLocation(name), error))
        return false;
    m_port.setPortName(QString::fromStdString(name));
    m_port.setBaudRate(protocol::kBaudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // Read-write, as the device answers on the same line; nothing here reads.
    if (!m_port.open(QIODevice::ReadWrite)) {
        // The lock's own read-write open went through, so a refused
        // permission here is QSerialPort's lock file (LCK..name), held by a
        // program that knows only that convention.
        if (error != nullptr)
            *error = m_port.error() == QSerialPort::PermissionError
                         ? std::string(messages::kPortBusy)
                         : m_port.errorString().toStdString();
        m_lock.release();
        return false;
    }
#ifdef RAW_CHANNEL_POSIX
    // QSerialPort sets exclusive mode itself; set it here too, so the
    // guarantee doesn't rest on how one version of it opens a port.
    if (const int code = enterExclusiveMode(static_cast<int>(m_port.handle())); code != 0) {
        if (error != nullptr)
            *error = std::generic_category().message(code);
        close();
        return false;
    }
#endif
    // Whatever was written to the line while nobody held it is stale.
    m_port.clear(QSerialPort::AllDirections);
    if (!drain()) {
        if (error != nullptr)
            *error = "the port did not take its output";
        close();
        return false;
    }
    return true;
}

bool QtRawChannel::writeByte(std::uint8_t byte)
{
    if (!m_port.isOpen()) {
        m_error = EBADF;
        return false;
    }
#ifdef RAW_CHANNEL_POSIX
    // Straight to the descriptor: QSerialPort's write() buffers and reports
    // success even when the far end is gone, and its flush() takes a full
    // buffer (EAGAIN) for a removed device.
    const int fd = static_cast<int>(m_port.handle());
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
#else
    const char c = static_cast<char>(byte);
    if (m_port.write(&c, 1) != 1 ||
        !m_port.waitForBytesWritten(static_cast<int>(kStallTimeout.count()))) {
        m_error = EIO;
        return false;
    }
    return true;
#endif
}

bool QtRawChannel::isOpen() const
{
    return m_port.isOpen();
}

bool QtRawChannel::drain()
{
    if (!m_port.isOpen())
        return false;
#ifdef RAW_CHANNEL_POSIX
    const int fd = static_cast<int>(m_port.handle());
    while (::tcdrain(fd) != 0) {
        if (errno != EINTR) {
            m_error = errno;
            return false;
        }
    }
    return true;
#else
    return m_port.bytesToWrite() == 0 ||
           m_port.waitForBytesWritten(static_cast<int>(kStallTimeout.count()));
#endif
}

std::size_t QtRawChannel::queuedOutput() const
{
    if (!m_port.isOpen())
        return 0;
#ifdef RAW_CHANNEL_POSIX
    int queued = 0;
    if (::ioctl(static_cast<int>(m_port.handle()), TIOCOUTQ, &queued) != 0 || queued < 0)
        return 0;
    return static_cast<std::size_t>(queued);
#else
    return static_cast<std::size_t>(m_port.bytesToWrite());
#endif
}

void QtRawChannel::discardOutput()
{
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Output);
}

void QtRawChannel::close()
{
    if (m_port.isOpen()) {
#ifdef RAW_CHANNEL_POSIX
        leaveExclusiveMode(static_cast<int>(m_port.handle()));
#endif
        m_port.close();
    }
    // After the port: the lock is released when nothing of ours holds the line.
    m_lock.release();
}

std::unique_ptr<RawChannel> QtPortOpener::open(const std::string &name, std::string *error)
{
    auto channel = std::make_unique<QtRawChannel>();
    if (!channel->open(name, error))
        return nullptr;
    return channel;
}
