#include "qt_raw_channel.h"

#include <cerrno>
#include <windows.h>

namespace {

HANDLE handleOf(const QSerialPort &port)
{
    return reinterpret_cast<HANDLE>(port.handle());
}

int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_BAD_COMMAND: // the device is gone (a USB adapter pulled)
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
        return EIO;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    default:
        return EIO;
    }
}

} // namespace

// The name the port opens by: a bare name such as COM12 in the device
// namespace, which every COM port has and COM10 and above need.
std::string QtRawChannel::systemLocation(const std::string &name)
{
    if (name.find_first_of("\\/") == std::string::npos)
        return "\\\\.\\" + name;
    return name;
}

// Read-write, as the channel opens it: some drivers (wine's on a pseudo-
// terminal, for one) refuse the line settings to a write-only handle, and
// QSerialPort's open, which sets them, would fail on a port that works.
// QSerialPort's reads complete on a thread of its own, so the probe's plain
// thread is no obstacle here.
QIODevice::OpenMode probeOpenMode()
{
    return QIODevice::ReadWrite;
}

// Windows opens a COM port for one handle only: it is exclusive already.
int QtRawChannel::enterExclusiveLine()
{
    return enterExclusiveMode(reinterpret_cast<PortHandle>(m_port.handle()));
}

void QtRawChannel::leaveExclusiveLine()
{
    leaveExclusiveMode(reinterpret_cast<PortHandle>(m_port.handle()));
}

bool QtRawChannel::writeByte(std::uint8_t byte)
{
    if (!m_port.isOpen()) {
        m_error = EBADF;
        return false;
    }
    // Straight to the handle, as on POSIX systems: QSerialPort's write()
    // buffers and reports success even when the far end is gone. Its handle
    // is overlapped, so the write waits on an event of its own, at most the
    // stall timeout, and is cancelled after it.
    const HANDLE port = handleOf(m_port);
    OVERLAPPED request{};
    request.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (request.hEvent == nullptr) {
        m_error = errnoOf(GetLastError());
        return false;
    }
    DWORD written = 0;
    bool done = WriteFile(port, &byte, 1, &written, &request) != 0;
    if (!done && GetLastError() == ERROR_IO_PENDING) {
        const DWORD waited =
            WaitForSingleObject(request.hEvent, static_cast<DWORD>(kStallTimeout.count()));
        if (waited != WAIT_OBJECT_0) {
            CancelIoEx(port, &request);
            GetOverlappedResult(port, &request, &written, TRUE);
            CloseHandle(request.hEvent);
            m_error = ETIMEDOUT;
            return false;
        }
        done = GetOverlappedResult(port, &request, &written, FALSE) != 0;
    }
    const DWORD error = done ? ERROR_SUCCESS : GetLastError();
    CloseHandle(request.hEvent);
    if (!done) {
        m_error = errnoOf(error);
        return false;
    }
    if (written != 1) {
        m_error = EIO;
        return false;
    }
    return true;
}

bool QtRawChannel::drain()
{
    if (!m_port.isOpen())
        return false;
    // On a COM port it returns once the driver has sent what it holds.
    if (!FlushFileBuffers(handleOf(m_port))) {
        m_error = errnoOf(GetLastError());
        return false;
    }
    return true;
}

std::size_t QtRawChannel::queuedOutput() const
{
    if (!m_port.isOpen())
        return 0;
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handleOf(m_port), &errors, &status))
        return 0;
    return status.cbOutQue;
}
