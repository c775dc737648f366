#pragma once
// Hides how the system opens a file without waiting and tells what kind of file it is.

#include <cstdint>
#include <cstdio>
#include <string>

enum class FileKind { Regular, Folder, Other };

// What is at path, its links followed: 0, or the errno value when nothing
// can be said (no such file, a dangling link, a folder that can't be read).
int fileKindAt(const std::string &path, FileKind *kind);

// Opens path for reading without waiting (a FIFO's open waits for a writer,
// a modem line's for its carrier), tells what it is and closes it again: 0,
// or the errno value of the open or of the question.
int openedFileKind(const std::string &path, FileKind *kind);

// The regular file at path, opened once for reading, so that it can't change
// between the reads; opened without waiting, as openedFileKind. nullptr when
// it isn't one: *error holds the errno value of the failure, or 0 when it
// opened but is no regular file, and *kind then says what it is.
std::FILE *openRegularFile(const std::string &path, int *error, FileKind *kind);

// Which file a path is, to tell two names of one file apart from two files.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity &) const = default;
};
// False with errno's value in *error when the path leads to no file.
bool identifyFile(const std::string &path, FileIdentity *identity, int *error = nullptr);
// The same for the program's standard output.
bool identifyStandardOutput(FileIdentity *identity);

// The folder's absolute name with every link and "." or ".." resolved, or
// "" when it can't be (it does not exist, say).
std::string resolvedFolder(const std::string &folder);

// Whether the user may make files in the folder.
bool isWritableFolder(const std::string &folder);
