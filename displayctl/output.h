#pragma once
// Hides, in output_<system>.cpp, the system's side of the standard streams.

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Every line on stderr starts with "displayctl: ", so a script's log says who spoke.
void writeError(const std::string &text);
// writeError, then the failure status.
int fail(const std::string &text);
void writeOut(const QString &text);

// The system's own words for an errno value, in the user's language when
// the system has it.
std::string systemReason(int error);

// First thing in main: a standard stream that the caller closed gets a
// stand-in opened the wrong way round, so that writing to stdout still fails
// with EBADF as it should, and no file or port that the program opens later
// takes descriptor 1 or 2 (and gets the trace or the help written into it).
void guardStandardStreams();

// Last thing in main: whatever went to stdout must have arrived. A write
// that failed on the way (a full disk, a closed stdout, a reader that went
// away) is told with the system's reason, and a successful status becomes
// a failure. Returns the status to exit with.
int finishStandardOutput(int status);

// Whether stdout is a terminal, where a picture's bytes must not go.
bool standardOutputIsTerminal();
// Whether stderr is a terminal, where a progress bar may be drawn.
bool standardErrorIsTerminal();

// Every byte to stdout's descriptor, past stdio's buffer (flush it first):
// 0, or the errno value of the write that failed.
int writeStandardOutput(const std::vector<std::uint8_t> &bytes);
