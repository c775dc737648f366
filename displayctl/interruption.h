#pragma once
// Hides how the system asks a program to stop: POSIX signals, Windows console events.

#include "raw_channel.h"

#include <cstddef>
#include <memory>

// While it lives, SIGINT, SIGTERM and SIGHUP (or what the system has for
// them) are noted instead of ending the program, so that an upload can stop
// at a byte of its choosing and leave the line quiet for the device. One at
// a time.
class InterruptionGuard {
public:
    InterruptionGuard();
    ~InterruptionGuard();
    InterruptionGuard(const InterruptionGuard &) = delete;
    InterruptionGuard &operator=(const InterruptionGuard &) = delete;

    // The first signal caught, 0 while none came.
    int signal() const;
    // "SIGINT" and so on.
    static const char *name(int signal);

private:
    // What the program did on those requests before, given back at the end.
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

// A write to a pipe whose reader went away fails (EPIPE) instead of ending
// the program (SIGPIPE on POSIX systems; Windows has no such signal).
void outliveTheTraceReader();

// A raw channel that takes no more bytes once the guard caught a signal:
// the upload then stops where it is, as on a failed write.
class StoppableChannel : public RawChannel {
public:
    StoppableChannel(RawChannel &inner, const InterruptionGuard &guard);

    bool writeByte(std::uint8_t byte) override;
    bool isOpen() const override;
    bool drain() override;
    std::size_t queuedOutput() const override;
    void close() override;

    // The bytes handed to the port so far.
    std::size_t written() const { return m_written; }

private:
    RawChannel &m_inner;
    const InterruptionGuard &m_guard;
    std::size_t m_written = 0;
};
