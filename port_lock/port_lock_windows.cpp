#include "port_lock.h"
#include "wide_text.h"

#include <cerrno>
#include <string>
#include <windows.h>

// Windows opens a COM port for one handle only (CreateFile with no sharing
// is the only way a communications resource opens), so a second holder's
// open gets ERROR_ACCESS_DENIED. Not every driver keeps that rule (wine's
// ports on a pseudo-terminal open as often as asked), so the holder also
// keeps a named mutex of the port open, and every channel and probe of ours
// that finds it existing is refused: one holder among our programs whatever
// the driver, and the system closes the mutex when its holder ends, so a
// dead holder never blocks. acquire opens the port only to learn whether it is free now and
// closes it again, or the channel's own open right after would be refused.

namespace {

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
        utf8 = utf8Of(std::wstring_view(text, size));
        while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == '.'))
            utf8.pop_back();
    }
    LocalFree(text);
    return utf8;
}

// The mutex's name for a port: one name for COM5 and \\.\COM5, in the
// session's namespace, where the programs of the one at the desk run.
std::wstring mutexName(const std::string &path)
{
    std::string port = path.rfind("\\\\.\\", 0) == 0 ? path.substr(4) : path;
    for (char &c : port) {
        if (c == '\\')
            c = '/';
        else if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return L"Local\\interface_with_modbus port " + wideOf(port);
}

} // namespace

PortLock::Outcome PortLock::acquire(const std::string &path, PortFailure *failure)
{
    release();
    const auto refused = [failure](DWORD code) {
        if (failure != nullptr)
            *failure = {PortProblem::Refused, errnoOf(code), systemText(code)};
        return Outcome::Failed;
    };
    const auto busy = [failure] {
        if (failure != nullptr)
            *failure = {PortProblem::Busy, 0, {}};
        return Outcome::Busy;
    };
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName(path).c_str());
    if (mutex == nullptr)
        return refused(GetLastError());
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return busy();
    }
    HANDLE port = CreateFileW(wideOf(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        CloseHandle(mutex);
        if (isBusyError(errnoOf(code)))
            return busy();
        return refused(code);
    }
    CloseHandle(port);
    m_port = reinterpret_cast<PortHandle>(mutex);
    return Outcome::Held;
}

void PortLock::release()
{
    if (m_port != kNoPort)
        CloseHandle(reinterpret_cast<HANDLE>(m_port));
    m_port = kNoPort;
}

// The handle is the port's only one where the driver keeps the rule, and
// the holder's PortLock owns the port's mutex.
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
