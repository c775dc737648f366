#pragma once
// Hides how the system gives a port to one program: its lock and exclusive mode.

#include <cstdint>
#include <string>

// Why a port was not opened, without words: each front end says it in its
// own (the window in Portuguese, displayctl in the user's language).
enum class PortProblem {
    None,
    // Another holder has the port: the window, a second displayctl, or any
    // program that opened it in exclusive mode.
    Busy,
    // The system, or the library that opens the port, refused it.
    Refused,
    // Opened, but the port did not take its output.
    Stuck,
};
inline constexpr int kPortProblems = int(PortProblem::Stuck) + 1;

struct PortFailure {
    PortProblem problem = PortProblem::None;
    // For a refusal: the errno value where there is one (else 0), and the
    // system's or the opening library's own words for it, as they gave them.
    int code = 0;
    std::string words;
};

// An open port as the system hands it out (QSerialPort::handle(), libmodbus'
// socket): a descriptor on POSIX systems, a HANDLE on Windows.
using PortHandle = std::intptr_t;
inline constexpr PortHandle kNoPort = -1;

// The claim every channel takes on the serial port before it talks on it:
// on POSIX systems an exclusive lock on a descriptor of the device of its
// own, which the kernel drops when the holder closes it or dies, so a dead
// holder never blocks. The channel's own descriptor is then put in the
// terminal's exclusive mode, which refuses any other open of the port,
// except by root, even from programs that know no lock.
class PortLock {
public:
    enum class Outcome { Held, Busy, Failed };

    PortLock() = default;
    ~PortLock();
    PortLock(PortLock &&other) noexcept;
    PortLock &operator=(PortLock &&other) noexcept;

    // Opens path and takes the lock without waiting. Busy when another holder
    // has it; Failed when the path can't be opened. Unless Held, *failure (if
    // not null) says why. Held: the caller may now open the port for its channel.
    Outcome acquire(const std::string &path, PortFailure *failure);
    // acquire for a channel about to open the port: false, with *failure,
    // when not held.
    bool take(const std::string &path, PortFailure *failure);
    void release();
    bool held() const { return m_port != kNoPort; }

private:
    PortHandle m_port = kNoPort;
};

// 0 when port now holds the port's lock (until it is closed), EBUSY when
// another holder has it, else the errno value of the failure. Every system
// speaks errno here (and in isBusyError), so callers need not know which.
int lockPort(PortHandle port);

// Exclusive mode on the channel's own handle of the port, and its end just
// before that handle closes: the mode outlives a close while any other
// descriptor of the terminal is open (a pty's other side, say). Both return
// 0 or an errno value; where the system has no such mode, they do nothing.
int enterExclusiveMode(PortHandle port);
int leaveExclusiveMode(PortHandle port);

// errno values that mean the port is taken: the lock, or an open that the
// terminal's exclusive mode refused.
bool isBusyError(int error);
