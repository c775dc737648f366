#include "line_link.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace {

// Whether path is a symbolic link whose text is target; only calls that
// are async-signal-safe (POSIX.1-2008, 2.4.3).
bool linksTo(const char *path, const char *target)
{
    char text[PATH_MAX];
    const ssize_t length = readlink(path, text, sizeof text);
    if (length < 0)
        return false;
    ssize_t i = 0;
    for (; i < length; ++i)
        if (target[i] != text[i])
            return false;
    return target[i] == '\0';
}

} // namespace

LinkResult makeLineLink(const std::string &path, const std::string &target)
{
    // symlink() never replaces: what is at path stays as it was.
    if (symlink(target.c_str(), path.c_str()) == 0)
        return {LinkOutcome::Made, 0};
    const int error = errno;
    if (error != EEXIST)
        return {LinkOutcome::Failed, error};
    // Left by an emulator that was killed, on a terminal number given out again.
    if (linksTo(path.c_str(), target.c_str()))
        return {LinkOutcome::AlreadyOurs, 0};
    return {LinkOutcome::PathTaken, EEXIST};
}

void removeLineLink(const char *path, const char *target)
{
    if (linksTo(path, target))
        unlink(path);
}
