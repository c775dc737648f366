#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The program's write-only handle of the serial port.
class RawChannel {
public:
    virtual ~RawChannel() = default;
    // False when the byte could not be handed to the port (closed, removed, stuck).
    virtual bool writeByte(std::uint8_t byte) = 0;
    virtual bool isOpen() const = 0;
    // Waits until everything written has left; false if the port failed meanwhile.
    virtual bool drain() = 0;
    // Bytes written that the port still holds; 0 when the port can't tell
    // (a pseudo-terminal hands them on at once).
    virtual std::size_t queuedOutput() const { return 0; }
    // Closing a closed channel does nothing.
    virtual void close() = 0;
};

class PortOpener {
public:
    virtual ~PortOpener() = default;
    // Null when the port can't be opened.
    virtual std::unique_ptr<RawChannel> open(const std::string &name) = 0;
};
