#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Sees the traffic on the serial line as the channels put it there and take
// it off, frame by frame, so that a front-end can show it to an engineer.
// The channels call it only after the bytes went out or came in.
class LineTrace {
public:
    virtual ~LineTrace() = default;
    // A whole Modbus RTU frame, CRC included, as written to the line.
    virtual void frameSent(const std::uint8_t *frame, std::size_t size) = 0;
    // A whole Modbus RTU frame as read from the line, its CRC not yet trusted.
    virtual void frameReceived(const std::uint8_t *frame, std::size_t size) = 0;
    // A request that got no answer to show; reason says why.
    virtual void noAnswer(const std::string &reason) = 0;
    // A run of raw picture bytes written to the line: block `block` of `blocks`.
    virtual void rawBlock(std::size_t block, std::size_t blocks, std::size_t bytes) = 0;
};
