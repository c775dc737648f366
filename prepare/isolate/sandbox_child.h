#pragma once
// Hides how the system starts the decoding child, feeds it, watches its budget and ends it.

#include "sandbox.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace decode_child {

// What the child reads as its standard input: a file opened here without
// waiting (a FIFO's open waits for a writer), or the parent's own standard
// input as it is.
class Input {
public:
    enum class Kind { Regular, Folder, Terminal, Device, Other };

    Input() = default;
    ~Input();
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    // 0, or the errno value of the open.
    int open(const QString &path);
    // What it is, and a regular file's size: 0, or the errno value.
    int describe(Kind *kind, qint64 *size) const;
    // From here on a read waits for data, as the child's reads do.
    void letReadsWait();

    // The system's handle of the file; kStandardInput for standard input.
    static constexpr std::intptr_t kStandardInput = -1;
    std::intptr_t handle() const { return m_file; }

private:
    std::intptr_t m_file = kStandardInput;
};

// How a child run ended.
struct Run {
    QByteArray out;            // what it said, the input-read byte taken off
    int status = -1;           // exit status when it exited; -errno when it could not start
    int signal = 0;            // the signal that ended it, when one did
    QString signalName;        // the system's words for it
    bool endedByLimit = false; // the signal was its CPU limit's or its stop
    bool overWall = false;
    bool overCpu = false;
    bool inputRead = false; // it said so before it was confined
};

// The program started again as the child (kFlag) on input, watched: stopped
// when it passes the budget's wall clock or CPU time, or says more than a
// working child would.
Run runChild(const Input &input, const QByteArray &hint, QSize frame, const FitRequest &request,
             const DecodeBudget &budget);

// The child's side of its pipes.
enum class InputRead { Whole, TooLarge, Failed };
// Standard input whole into *bytes, counted as it is read: TooLarge past
// most bytes, whatever the file says of its size; Failed with the errno
// value in *error.
InputRead readStandardInput(qint64 most, QByteArray *bytes, int *error);
// Every byte to standard output, the result pipe; false when it failed.
bool writeStandardOutput(const char *data, std::size_t size);
// To the file system's root, where a relative name finds nothing of the user's.
bool leaveTheUsersFolders();
// Ends the child at once, without the exit handlers: the confinement forbids
// what some of them do (LeakSanitizer's check stops the process with ptrace).
[[noreturn]] void endChild(int status);

} // namespace decode_child
