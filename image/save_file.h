#pragma once
// Hides how the system replaces a file whole: a temporary file, a flush to the disk, a rename.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The system calls the writer makes that a disk can fail, so that a test can
// fail them (EIO, ENOSPC on the last block) where no real disk would. They
// take the C library's file descriptor (Windows' C runtime has one too) and
// set errno, as the system's own calls do.
struct FileCalls {
    std::ptrdiff_t (*write)(int descriptor, const void *bytes, std::size_t size);
    // Puts what was written on the disk.
    int (*flush)(int descriptor);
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

// Whether saveFileWhole's error says the disk has no room left: ENOSPC, and
// a full quota (EDQUOT) where the system has one.
bool diskFull(int error);

// The file that saveFileWhole writes for path: path with its symbolic links
// followed to the end of the chain, which need not exist. Empty with *error
// set when the chain can't be followed (a loop, a folder that can't be read).
std::string linkTarget(const std::string &path, int *error);
