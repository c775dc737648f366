/*
 * Gets a raw byte channel from a named port or a fresh pseudo-terminal, then moves bytes over it.
 * Both factories fill a SerialLine step by step and return null on failure, leaving its destructor
 * to close whatever was already open. The descriptor they hand out is non-blocking, which lets
 * readAvailable drain the line and come back instead of waiting.
 */
#include "serial_line.h"

#include "protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// makeRaw names the termios constant B115200, so a changed kBaudRate must stop the build here.
static_assert(protocol::kBaudRate == 115200, "the line speed below follows the protocol");

bool makeRaw(int fd, bool setSpeed)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    // With XON/XOFF handling on, the bytes 0x11 and 0x13 would act as flow control instead of
    // arriving as picture data.
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD | CS8;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (setSpeed && (cfsetispeed(&tio, B115200) != 0 || cfsetospeed(&tio, B115200) != 0))
        return false;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool setNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

std::string failure(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

} // namespace

std::unique_ptr<SerialLine> SerialLine::openPort(const std::string &path, LineFailure *why)
{
    std::unique_ptr<SerialLine> line(new SerialLine);
    line->m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (line->m_fd < 0) {
        // errno is saved first, because copying the path or closing the descriptor may overwrite
        // it.
        const int code = errno;
        *why = {LineFailure::Step::Open, path, code};
        return nullptr;
    }
    if (!makeRaw(line->m_fd, true)) {
        const int code = errno;
        *why = {LineFailure::Step::SetUp, path, code};
        return nullptr;
    }
    line->m_peerPath = path;
    return line;
}

std::unique_ptr<SerialLine> SerialLine::createPty(LineFailure *why)
{
    std::unique_ptr<SerialLine> line(new SerialLine);
    line->m_fd = posix_openpt(O_RDWR | O_NOCTTY);
    // The far end can't be opened by name until it has been granted and unlocked.
    if (line->m_fd < 0 || grantpt(line->m_fd) != 0 || unlockpt(line->m_fd) != 0) {
        const int code = errno;
        *why = {LineFailure::Step::CreatePty, {}, code};
        return nullptr;
    }
    char name[128];
    if (ptsname_r(line->m_fd, name, sizeof name) != 0) {
        const int code = errno;
        *why = {LineFailure::Step::NamePty, {}, code};
        return nullptr;
    }
    line->m_peerPath = name;
    line->m_peerFd = ::open(name, O_RDWR | O_NOCTTY);
    // Raw on the far end too: echo or newline translation would alter the
    // picture before the program has set the port up itself.
    if (line->m_peerFd < 0 || !makeRaw(line->m_peerFd, false) || !setNonBlocking(line->m_fd)) {
        const int code = errno;
        *why = {LineFailure::Step::SetUp, line->m_peerPath, code};
        return nullptr;
    }
    return line;
}

SerialLine::~SerialLine()
{
    if (m_peerFd >= 0)
        ::close(m_peerFd);
    if (m_fd >= 0)
        ::close(m_fd);
}

// Once a read succeeds the result stays Data, even if the next read finds nothing. With limit 5000
// and 6000 bytes waiting, it reads 4096, then 904, and leaves 1096. On Lost, out may still have
// gained bytes from earlier rounds.
SerialLine::ReadResult SerialLine::readAvailable(std::vector<std::uint8_t> *out, std::string *error,
                                                 std::size_t limit)
{
    ReadResult result = ReadResult::Nothing;
    std::uint8_t buffer[4096];
    while (limit > 0) {
        const ssize_t got = ::read(m_fd, buffer, std::min(sizeof buffer, limit));
        if (got > 0) {
            out->insert(out->end(), buffer, buffer + got);
            limit -= static_cast<std::size_t>(got);
            result = ReadResult::Data;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return result;
        *error = got == 0 ? std::string("end of file") : failure("read failed");
        return ReadResult::Lost;
    }
    return result;
}

bool SerialLine::write(const std::vector<std::uint8_t> &bytes, std::string *error)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t put = ::write(m_fd, bytes.data() + at, bytes.size() - at);
        if (put > 0) {
            // The system may take just part of the bytes, so the next round goes on from there.
            at += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        *error = failure("write failed");
        return false;
    }
    return true;
}

void SerialLine::hangUp()
{
    if (m_peerFd >= 0)
        ::close(m_peerFd);
    if (m_fd >= 0)
        ::close(m_fd);
    // The reset to -1 keeps the destructor from closing a descriptor number that has since been
    // reused.
    m_peerFd = -1;
    m_fd = -1;
}
