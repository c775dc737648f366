#pragma once
// Hides how the system opens a path as a serial port, to learn why it can't be one.

#include <string>

// Opens the path as a serial port would be opened and closes it again, to
// learn the system's reason when it can't be one: 0 when it opens as a
// terminal and no other holder has it, else an errno value (ENOTTY for a
// file that is no terminal, EBUSY for a port in use). Changes nothing on
// the line, so a holder is not disturbed. Every system answers in errno
// values, which the callers and isPermanentOpenError know.
int portOpenError(const std::string &path);

// Errors that waiting does not mend: no such file, a directory, not a
// terminal, permission refused.
bool isPermanentOpenError(int error);
