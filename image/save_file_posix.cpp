#include "save_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

// FileCalls names the descriptor calls' result by the standard's type.
static_assert(std::is_same_v<ssize_t, std::ptrdiff_t>);

namespace {

// As many links as the kernel itself follows in one path (Linux's MAXSYMLINKS).
constexpr int kMaxLinks = 40;
// A temporary name must fit in NAME_MAX with the dot and the suffix around it.
constexpr std::size_t kTemporaryBaseBytes = 200;

// Every byte to the descriptor, or the errno value of the write that failed.
int writeAll(int fd, const std::vector<std::uint8_t> &bytes, const FileCalls &calls)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = calls.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // A write that takes nothing for a non-empty buffer would loop forever.
        if (n == 0)
            return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// A device or a FIFO is the reader's, not ours to replace: written in place.
int writeThrough(const std::string &path, const std::vector<std::uint8_t> &bytes,
                 const FileCalls &calls)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = writeAll(fd, bytes, calls);
    // A terminal or a pipe can't be flushed to a disk (EINVAL); a disk device can.
    if (error == 0 && calls.flush(fd) != 0 && errno != EINVAL)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// Creates a new file at directory + "." + base + a random suffix, with
// O_EXCL so that no other file is ever opened by mistake.
int createBeside(const std::string &directory, const std::string &base, std::string *name)
{
    std::random_device random;
    std::uniform_int_distribution<unsigned> digits(0, 0xFFFFFF);
    for (int tried = 0; tried < 100; ++tried) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%06x", digits(random));
        *name = directory + "." + base.substr(0, kTemporaryBaseBytes) + suffix;
        const int fd =
            ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

FileCalls systemFileCalls()
{
    return {::write, ::fsync};
}

bool diskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

std::string linkTarget(const std::string &path, int *error)
{
    std::string current = path;
    for (int followed = 0; followed <= kMaxLinks; ++followed) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT)
                return current; // a new file, or the end of a dangling link
            *error = errno;
            return {};
        }
        if (!S_ISLNK(info.st_mode))
            return current;
        std::string link(PATH_MAX, '\0');
        const ssize_t size = ::readlink(current.c_str(), link.data(), link.size());
        if (size < 0) {
            *error = errno;
            return {};
        }
        link.resize(static_cast<std::size_t>(size));
        if (link.front() == '/') {
            current = link;
        } else {
            const std::size_t slash = current.rfind('/');
            current =
                (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
        }
    }
    *error = ELOOP;
    return {};
}

int saveFileWhole(const std::string &path, const std::vector<std::uint8_t> &bytes,
                  const FileCalls &calls)
{
    struct stat info {};
    // stat follows the links, /proc/self/fd's too (which readlink can't).
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        return errno;
    if (exists && S_ISDIR(info.st_mode))
        return EISDIR;
    if (exists && !S_ISREG(info.st_mode))
        return writeThrough(path, bytes, calls);

    int error = 0;
    const std::string target = linkTarget(path, &error);
    if (target.empty())
        return error != 0 ? error : ENOENT;
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = target.substr(directory.size());
    if (base.empty())
        return EISDIR;
    // rename would replace a file its owner marked read-only: refuse as cp does.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;

    std::string temporary;
    const int fd = createBeside(directory, base, &temporary);
    if (fd < 0)
        return errno != 0 ? errno : EEXIST;
    error = writeAll(fd, bytes, calls);
    // A replaced file keeps its rights; a new one has the umask's.
    if (error == 0 && exists && ::fchmod(fd, info.st_mode & 07777) != 0)
        error = errno;
    // Without this a crash soon after the rename can leave an empty file
    // under the target's name (ext4's delayed allocation, for one).
    if (error == 0 && calls.flush(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    // The rename itself is on the disk only once the folder is.
    const int folder =
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return errno;
    if (calls.flush(folder) != 0 && errno != EINVAL)
        error = errno;
    ::close(folder);
    return error;
}
