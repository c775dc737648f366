#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The system calls the writer makes that a disk can fail, so that a test can
// fail them (EIO, ENOSPC on the last block) where no real disk would.
struct FileCalls {
    ssize_t (*write)(int fd, const void *bytes, std::size_t size);
    int (*fsync)(int fd);
};
FileCalls systemFileCalls();

// The one writer of every output file: 0, or the errno value of the first
// thing that failed.
// - A regular file (or a new name) gets a temporary file beside it,
//   created exclusively; every write is checked, the file is flushed to the
//   disk, renamed over the target and the folder flushed too. On failure the
//   target keeps what it held and the temporary file is gone. A replaced
//   file keeps its permission bits; a read-only one is refused (EACCES).
// - A symbolic link is written through: the file it leads to (the end of
//   the chain) gets the new contents, in the same way, and the link stays.
// - Anything else that exists (a device such as /dev/null, a FIFO, a
//   socket) is opened and written to, never replaced; a folder is EISDIR.
int saveFileWhole(const std::string &path, const std::vector<std::uint8_t> &bytes,
                  const FileCalls &calls = systemFileCalls());

// The file that saveFileWhole writes for path: path with its symbolic links
// followed to the end of the chain, which need not exist. Empty with *error
// set when the chain can't be followed (a loop, a folder that can't be read).
std::string linkTarget(const std::string &path, int *error);
