/*
 * Answers questions about files and folders with POSIX calls and passes failures on as errno
 * values or empty results. Where a file is opened, fstat asks the descriptor for its kind, so the
 * answer is about the file opened even if the path changes meanwhile. A descriptor is closed again
 * on each path that doesn't hand it over in a FILE.
 */
#include "file_access.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileKind kindOf(const struct stat &info)
{
    if (S_ISREG(info.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(info.st_mode))
        return FileKind::Folder;
    return FileKind::Other;
}

int openWithoutWaiting(const std::string &path)
{
    // O_CLOEXEC keeps the descriptor out of programs started by exec.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

} // namespace

int fileKindAt(const std::string &path, FileKind *kind)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno;
    *kind = kindOf(info);
    return 0;
}

int openedFileKind(const std::string &path, FileKind *kind)
{
    const int fd = openWithoutWaiting(path);
    if (fd < 0)
        return errno;
    struct stat info {};
    // errno is saved here because close may overwrite it.
    const int error = ::fstat(fd, &info) != 0 ? errno : 0;
    if (error == 0)
        *kind = kindOf(info);
    ::close(fd);
    return error;
}

std::FILE *openRegularFile(const std::string &path, int *error, FileKind *kind)
{
    const int fd = openWithoutWaiting(path);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    struct stat info {};
    *error = ::fstat(fd, &info) == 0 ? 0 : errno;
    if (*error == 0)
        *kind = kindOf(info);
    // The order matters: st_mode means something only once fstat has succeeded.
    if (*error != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Reads of a regular file never wait anyway.
    std::FILE *file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        *error = errno;
        ::close(fd);
    }
    // The FILE now owns fd, so the caller's fclose closes both.
    return file;
}

namespace {

bool identityOf(int statResult, const struct stat &info, FileIdentity *identity, int *error)
{
    if (statResult != 0) {
        if (error != nullptr)
            *error = errno;
        return false;
    }
    identity->device = static_cast<std::uint64_t>(info.st_dev);
    // Inode numbers repeat across file systems, so only the pair with st_dev identifies a file.
    identity->file = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

} // namespace

bool identifyFile(const std::string &path, FileIdentity *identity, int *error)
{
    struct stat info {};
    return identityOf(::stat(path.c_str(), &info), info, identity, error);
}

bool identifyStandardOutput(FileIdentity *identity)
{
    struct stat info {};
    return identityOf(::fstat(STDOUT_FILENO, &info), info, identity, nullptr);
}

std::string resolvedFolder(const std::string &folder)
{
    char real[PATH_MAX];
    if (::realpath(folder.c_str(), real) == nullptr)
        return {};
    return real;
}

bool isWritableFolder(const std::string &folder)
{
    // Making an entry in a folder takes search permission (X_OK) as well as write permission.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}
