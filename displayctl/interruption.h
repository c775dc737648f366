#pragma once

#include "raw_channel.h"

#include <csignal>
#include <cstddef>

// While it lives, SIGINT, SIGTERM and SIGHUP are noted instead of ending the
// program, so that an upload can stop at a byte of its choosing and leave
// the line quiet for the device. One at a time.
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
    struct sigaction m_saved[3];
};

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
