#include "file_access.h"
#include "wide_text.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

// Paths arrive as UTF-8 and meet the system as UTF-16, the C runtime's
// wide calls included, so that any name the user can type opens.

namespace {

FileKind kindOf(unsigned short mode)
{
    if ((mode & _S_IFMT) == _S_IFREG)
        return FileKind::Regular;
    if ((mode & _S_IFMT) == _S_IFDIR)
        return FileKind::Folder;
    return FileKind::Other;
}

// Opening a file never waits on Windows: there are no FIFOs, and a device
// such as a COM port answers its open at once.
int openForReading(const std::string &path)
{
    return _wopen(wideOf(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

} // namespace

int fileKindAt(const std::string &path, FileKind *kind)
{
    struct _stat64 info {};
    if (_wstat64(wideOf(path).c_str(), &info) != 0)
        return errno;
    *kind = kindOf(info.st_mode);
    return 0;
}

int openedFileKind(const std::string &path, FileKind *kind)
{
    const int fd = openForReading(path);
    if (fd < 0) {
        // A folder does not open as a file; it is one all the same.
        return errno == EACCES && fileKindAt(path, kind) == 0 && *kind == FileKind::Folder ? 0
                                                                                           : errno;
    }
    struct _stat64 info {};
    const int error = _fstat64(fd, &info) != 0 ? errno : 0;
    if (error == 0)
        *kind = kindOf(info.st_mode);
    _close(fd);
    return error;
}

std::FILE *openRegularFile(const std::string &path, int *error, FileKind *kind)
{
    const int fd = openForReading(path);
    if (fd < 0) {
        *error = errno;
        if (*error == EACCES && fileKindAt(path, kind) == 0 && *kind == FileKind::Folder)
            *error = 0;
        return nullptr;
    }
    struct _stat64 info {};
    *error = _fstat64(fd, &info) == 0 ? 0 : errno;
    if (*error == 0)
        *kind = kindOf(info.st_mode);
    if (*error != 0 || *kind != FileKind::Regular) {
        _close(fd);
        return nullptr;
    }
    std::FILE *file = _fdopen(fd, "rb");
    if (file == nullptr) {
        *error = errno;
        _close(fd);
    }
    return file;
}

namespace {

// The volume's serial number and the file's index: what st_dev and st_ino
// are on POSIX systems (the C runtime's st_ino is always 0).
bool identityOf(HANDLE file, FileIdentity *identity, int *error)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file, &info)) {
        if (error != nullptr)
            *error = GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : EIO;
        return false;
    }
    identity->device = info.dwVolumeSerialNumber;
    identity->file = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

} // namespace

bool identifyFile(const std::string &path, FileIdentity *identity, int *error)
{
    HANDLE file =
        CreateFileW(wideOf(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error != nullptr) {
            const DWORD code = GetLastError();
            *error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ENOENT
                     : code == ERROR_ACCESS_DENIED                                ? EACCES
                                                                                  : EIO;
        }
        return false;
    }
    const bool known = identityOf(file, identity, error);
    CloseHandle(file);
    return known;
}

bool identifyStandardOutput(FileIdentity *identity)
{
    return identityOf(GetStdHandle(STD_OUTPUT_HANDLE), identity, nullptr);
}

std::string resolvedFolder(const std::string &folder)
{
    HANDLE file = CreateFileW(wideOf(folder).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::wstring path(MAX_PATH, L'\0');
    DWORD size = GetFinalPathNameByHandleW(file, path.data(), DWORD(path.size()), 0);
    if (size >= path.size()) {
        path.resize(size);
        size = GetFinalPathNameByHandleW(file, path.data(), DWORD(path.size()), 0);
    }
    CloseHandle(file);
    if (size == 0 || size >= path.size())
        return {};
    path.resize(size);
    // The \\?\ prefix is the system's own; the user's name starts with the drive.
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        path = L"\\" + path.substr(7);
    else if (path.rfind(L"\\\\?\\", 0) == 0)
        path = path.substr(4);
    return utf8Of(path);
}

bool isWritableFolder(const std::string &folder)
{
    // The read-only attribute means nothing on a folder; only trying tells.
    const std::wstring name = wideOf(folder) + L"\\.write-test";
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_EXISTS;
    CloseHandle(file);
    return true;
}
