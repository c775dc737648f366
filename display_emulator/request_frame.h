#pragma once

#include <cstddef>
#include <cstdint>

// How the start of a buffer reads as a Modbus RTU request to this device's
// slave address: any function code of the public range whose request length
// the frame itself tells (Modbus Application Protocol V1.1b3, 6), with a
// good CRC. User-defined codes have no length to tell and stay unread bytes.
// What a master reads the text and image registers back with; the writes'
// codes are in protocol.h.
inline constexpr std::uint8_t kReadHoldingRegisters = 3;

struct RequestMatch {
    enum class Result { NeedMore, Request, NotRequest };
    Result result = Result::NeedMore;
    std::size_t length = 0; // of the whole request, when Request
};

RequestMatch matchRequest(const std::uint8_t *data, std::size_t size);

// A big-endian 16-bit field of a request.
std::uint16_t requestWord(const std::uint8_t *at);
