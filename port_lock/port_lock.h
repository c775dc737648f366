#pragma once

#include <string>

namespace messages {

// Another holder has the port: the window, a second displayctl, or any
// program that opened it in exclusive mode.
inline constexpr const char *kPortBusy = "a porta está em uso por outro programa";

} // namespace messages

// The claim every channel takes on the serial port before it talks on it:
// an exclusive flock(2) on a descriptor of the device of its own, which the
// kernel drops when the holder closes it or dies, so a dead holder never
// blocks. The channel's own descriptor is then put in the terminal's
// exclusive mode (TIOCEXCL), which refuses any other open(2) of the port,
// except by root, even from programs that know no lock.
class PortLock {
public:
    enum class Outcome { Held, Busy, Failed };

    PortLock() = default;
    ~PortLock();
    PortLock(PortLock &&other) noexcept;
    PortLock &operator=(PortLock &&other) noexcept;

    // Opens path and takes the lock without waiting. Busy when another holder
    // has it; Failed with the system's reason in *error when the path can't be
    // opened. Held: the caller may now open the port for its channel.
    Outcome acquire(const std::string &path, std::string *error);
    // acquire for a channel about to open the port: false, with the reason in
    // *error (the busy text for a port that another holder has), when not held.
    bool take(const std::string &path, std::string *error);
    void release();
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// 0 when fd now holds the port's lock (until it is closed), EBUSY when
// another holder has it, else the errno value of the failure.
int lockPort(int fd);

// Exclusive mode on the channel's descriptor of the port, and its end just
// before that descriptor closes: the mode outlives a close while any other
// descriptor of the terminal is open (a pty's other side, say). Both return
// 0 or an errno value; where the system has no such mode, they do nothing.
int enterExclusiveMode(int fd);
int leaveExclusiveMode(int fd);

// errno values that mean the port is taken: the lock, or an open(2) that the
// terminal's exclusive mode refused.
bool isBusyError(int error);
