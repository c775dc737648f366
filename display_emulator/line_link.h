#pragma once

#include <string>

// A symbolic link to the emulator's pseudo-terminal under a name of the
// user's choosing, so that a script or the window's port field can name the
// same path every time instead of the /dev/pts/N of the day.

enum class LinkOutcome {
    Made,        // the link is new
    AlreadyOurs, // path was already a link to this very terminal
    PathTaken,   // path is something else: left as it was
    Failed,      // the system refused; error holds errno
};

struct LinkResult {
    LinkOutcome outcome = LinkOutcome::Failed;
    int error = 0;
};

LinkResult makeLineLink(const std::string &path, const std::string &target);

// Removes path when it is still a link to target, and nothing else: a file
// put there since stays. Safe to call from a signal handler.
void removeLineLink(const char *path, const char *target);
