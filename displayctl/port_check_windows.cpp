#include "port_check.h"
#include "wide_text.h"

#include "port_lock.h"

#include <cerrno>
#include <string>
#include <windows.h>

// A COM port opens for one handle at a time: ERROR_ACCESS_DENIED is another
// holder, as is the port's lock held by a channel of ours (which some
// drivers need). GetCommState fails on anything that is no serial port.
int portOpenError(const std::string &path)
{
    std::string name = path;
    if (name.rfind("\\\\.\\", 0) != 0 && name.find_first_of("\\/") == std::string::npos)
        name = "\\\\.\\" + name;
    if (PortLock lock; lock.acquire(name, nullptr) == PortLock::Outcome::Busy)
        return EBUSY;
    HANDLE port = CreateFileW(wideOf(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        switch (GetLastError()) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EBUSY;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        default:
            return EIO;
        }
    }
    DCB settings{};
    settings.DCBlength = sizeof settings;
    const int error = GetCommState(port, &settings) ? 0 : ENOTTY;
    CloseHandle(port);
    return error;
}
