#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

// The upload's bar on a terminal: percentage of the bytes that have left the
// port, the rate so far and the time still to go.
class TerminalProgress {
public:
    using Clock = std::chrono::steady_clock;
    TerminalProgress(std::FILE *out, bool enabled, std::size_t total);

    void update(std::size_t left, Clock::time_point now = Clock::now());
    // Ends the bar's line.
    void finish();

    // "46852 bytes em 4,1 s (11,4 kB/s)".
    static std::string summary(std::size_t bytes, double seconds);
    // One decimal, with the comma that Portuguese writes.
    static std::string decimal(double value);

private:
    std::FILE *m_out;
    bool m_enabled;
    std::size_t m_total;
    Clock::time_point m_start;
    bool m_shown = false;
};
