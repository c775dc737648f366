#pragma once

#include <cstddef>
#include <cstdint>

// How the start of a buffer reads as a Modbus RTU write request to this
// device: Write Single Register or Write Multiple Registers to slave 1.
struct RequestMatch {
    enum class Result { NeedMore, Request, NotRequest };
    Result result = Result::NeedMore;
    std::size_t length = 0; // of the whole request, when Request
};

RequestMatch matchRequest(const std::uint8_t *data, std::size_t size);

// A big-endian 16-bit field of a request.
std::uint16_t requestWord(const std::uint8_t *at);
