#pragma once

#include "line_failure.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// The emulator's end of the serial line, raw 115200 8N1 without flow
// control: a port it was given, or a pseudo-terminal of its own whose other
// end a program connects to.
class SerialLine {
public:
    enum class ReadResult { Data, Nothing, Lost };

    // Null, with *why, when the line could not be had.
    static std::unique_ptr<SerialLine> openPort(const std::string &path, LineFailure *why);
    static std::unique_ptr<SerialLine> createPty(LineFailure *why);
    ~SerialLine();
    SerialLine(const SerialLine &) = delete;
    SerialLine &operator=(const SerialLine &) = delete;

    int fd() const { return m_fd; }
    // The path a program opens to talk to the emulator.
    const std::string &peerPath() const { return m_peerPath; }

    // Appends what can be read without waiting, at most limit bytes. Lost
    // when the line went away.
    ReadResult readAvailable(std::vector<std::uint8_t> *out, std::string *error,
                             std::size_t limit = std::numeric_limits<std::size_t>::max());
    // Writes all of bytes. False with *error set when the line refused them.
    bool write(const std::vector<std::uint8_t> &bytes, std::string *error);
    // Lets go of the line, as a pulled cable would: a program on our own
    // pty's far end then fails to write.
    void hangUp();

private:
    SerialLine() = default;

    int m_fd = -1;
    // Our own pty keeps its far end open so that it never hangs up when the
    // program closes the port between a load and a text send.
    int m_peerFd = -1;
    std::string m_peerPath;
};
