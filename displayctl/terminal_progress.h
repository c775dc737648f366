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

    // "46852 bytes in 4.1 s (11.4 kB/s)", in the user's language and LC_NUMERIC.
    static std::string summary(std::size_t bytes, double seconds);

private:
    std::FILE *m_out;
    bool m_enabled;
    std::size_t m_total;
    Clock::time_point m_start;
    bool m_shown = false;
};
