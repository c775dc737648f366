#include "save_file.h"
#include "wide_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <sys/stat.h>
#include <windows.h>

// The same promise as on POSIX systems with Windows' own calls: a temporary
// file beside the target, flushed (_commit is FlushFileBuffers), then
// ReplaceFileW over a file that exists, which keeps its attributes and
// rights as fchmod does there, or MoveFileExW with MOVEFILE_WRITE_THROUGH
// for a new name. Windows has no folder to flush: the move's write-through
// is what puts the rename on the disk. Paths meet the system as UTF-16.

namespace {

// A temporary name must fit in the file system's 255 characters with the
// dot and the suffix around it.
constexpr std::size_t kTemporaryBaseBytes = 200;

int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

std::ptrdiff_t writeDescriptor(int descriptor, const void *bytes, std::size_t size)
{
    // The C runtime takes at most an unsigned int a call; writeAll asks again.
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
    return _write(descriptor, bytes, chunk);
}

int writeAll(int fd, const std::vector<std::uint8_t> &bytes, const FileCalls &calls)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::ptrdiff_t n = calls.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// A device (NUL, a COM port) is written to in place, never replaced.
int writeThrough(const std::wstring &path, const std::vector<std::uint8_t> &bytes,
                 const FileCalls &calls)
{
    const int fd = _wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0)
        return errno;
    int error = writeAll(fd, bytes, calls);
    // A device other than a disk can't be flushed (EBADF or EINVAL).
    if (error == 0 && calls.flush(fd) != 0 && errno != EINVAL && errno != EBADF)
        error = errno;
    if (_close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

int createBeside(const std::string &directory, const std::string &base, std::wstring *name)
{
    std::random_device random;
    std::uniform_int_distribution<unsigned> digits(0, 0xFFFFFF);
    for (int tried = 0; tried < 100; ++tried) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%06x", digits(random));
        *name = wideOf(directory + "." + base.substr(0, kTemporaryBaseBytes) + suffix);
        const int fd =
            _wopen(name->c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool isDiskFile(const std::wstring &path)
{
    HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return true;
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return disk;
}

} // namespace

FileCalls systemFileCalls()
{
    return {writeDescriptor, _commit};
}

// Windows' C runtime has no quota value: its writer says ENOSPC for both.
bool diskFull(int error)
{
    return error == ENOSPC;
}

// Windows resolves a symbolic link when the file is opened and replaced, so
// the path is the file's own.
std::string linkTarget(const std::string &path, int *)
{
    return path;
}

int saveFileWhole(const std::string &path, const std::vector<std::uint8_t> &bytes,
                  const FileCalls &calls)
{
    const std::wstring target = wideOf(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND)
            return errnoOf(code);
    }
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return EISDIR;
    if (exists && !isDiskFile(target))
        return writeThrough(target, bytes, calls);
    // ReplaceFileW would replace a file its owner marked read-only: refuse.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return EACCES;

    const std::size_t slash = path.find_last_of("\\/");
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = path.substr(directory.size());
    if (base.empty())
        return EISDIR;

    std::wstring temporary;
    const int fd = createBeside(directory, base, &temporary);
    if (fd < 0)
        return errno != 0 ? errno : EEXIST;
    int error = writeAll(fd, bytes, calls);
    if (error == 0 && calls.flush(fd) != 0)
        error = errno;
    if (_close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0) {
        const bool moved =
            exists ? ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                   : MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        if (!moved)
            error = errnoOf(GetLastError());
    }
    if (error != 0)
        _wunlink(temporary.c_str());
    return error;
}
