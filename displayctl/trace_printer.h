#pragma once

#include "line_trace.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

// Writes every frame on the line as one timestamped line of hex, with its
// CRC checked and what it asks or answers, so it can be pasted in a report.
// The first line that can't be written ends the trace.
class TracePrinter : public LineTrace {
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;
    explicit TracePrinter(std::FILE *out, Now now = std::chrono::system_clock::now);

    void frameSent(const std::uint8_t *frame, std::size_t size) override;
    void frameReceived(const std::uint8_t *frame, std::size_t size) override;
    void noAnswer(const std::string &reason) override;
    void rawBlock(std::size_t block, std::size_t blocks, std::size_t bytes) override;

    // What a Modbus RTU frame carries, and whether its CRC holds.
    static std::string describe(const std::uint8_t *frame, std::size_t size, bool answer);

private:
    void line(const char *direction, const std::string &text);

    std::FILE *m_out; // null once a line could not be written
    Now m_now;
};
