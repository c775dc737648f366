#include "port_lock.h"

#include <cerrno>
#include <string>
#include <windows.h>

// Windows opens a COM port for one handle only (CreateFile with no sharing
// is the only way a communications resource opens), so the channel's own
// open is the lock: a second holder gets ERROR_ACCESS_DENIED. acquire only
// learns whether the port is free now; it holds nothing, or the channel's
// own open right after would be refused.

namespace {

// The port's holder is marked held without a handle of its own.
constexpr PortHandle kProbed = 0;

std::wstring wide(const std::string &utf8)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring text(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), size);
    return text;
}

int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EBUSY;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_INVALID_NAME:
        return EINVAL;
    default:
        return EIO;
    }
}

std::string systemText(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD size = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string utf8;
    if (size > 0) {
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, text, int(size), nullptr, 0, nullptr, nullptr);
        utf8.resize(std::size_t(bytes));
        WideCharToMultiByte(CP_UTF8, 0, text, int(size), utf8.data(), bytes, nullptr, nullptr);
        while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == '.'))
            utf8.pop_back();
    }
    LocalFree(text);
    return utf8;
}

} // namespace

PortLock::Outcome PortLock::acquire(const std::string &path, std::string *error)
{
    release();
    HANDLE port = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (isBusyError(errnoOf(code)))
            return Outcome::Busy;
        if (error != nullptr)
            *error = systemText(code);
        return Outcome::Failed;
    }
    CloseHandle(port);
    m_port = kProbed;
    return Outcome::Held;
}

void PortLock::release()
{
    m_port = kNoPort;
}

// The handle is the port's only one: it is held while it is open.
int lockPort(PortHandle)
{
    return 0;
}

// Every open of a COM port is exclusive already.
int enterExclusiveMode(PortHandle)
{
    return 0;
}

int leaveExclusiveMode(PortHandle)
{
    return 0;
}

bool isBusyError(int error)
{
    return error == EBUSY || error == EACCES;
}
