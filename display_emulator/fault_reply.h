#pragma once

#include <cstdint>
#include <vector>

// Answers to a write request as a faulty device gives them, built by hand
// since libmodbus's server side only gives correct ones.

// The normal answer to Write Single Register (the request echoed) or Write
// Multiple Registers (address and quantity), with its CRC.
std::vector<std::uint8_t> normalReply(const std::vector<std::uint8_t> &request);

// An exception answer: the function code with its top bit set and the code
// (Modbus Application Protocol V1.1b3, 7).
std::vector<std::uint8_t> exceptionReply(const std::vector<std::uint8_t> &request,
                                         std::uint8_t code);

// The same answer with its CRC broken.
std::vector<std::uint8_t> withBadCrc(std::vector<std::uint8_t> reply);
