/*
 * Builds Modbus RTU reply frames out of a received request: the normal echo, an exception, or
 * either one with its CRC spoiled afterwards. A request too short to copy from gives an empty
 * frame, which the spoiling step passes through unchanged.
 */
#include "fault_reply.h"

#include "crc16.h"

namespace {

// Slave address, function code, then address and value or quantity.
constexpr std::size_t kEchoedBytes = 6;

std::vector<std::uint8_t> withCrc(std::vector<std::uint8_t> frame)
{
    const std::uint16_t crc = modbusCrc16(frame.data(), frame.size());
    // Modbus RTU sends the CRC low byte first, unlike its other 16-bit fields.
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

} // namespace

std::vector<std::uint8_t> normalReply(const std::vector<std::uint8_t> &request)
{
    if (request.size() < kEchoedBytes)
        return {};
    return withCrc({request.begin(), request.begin() + kEchoedBytes});
}

std::vector<std::uint8_t> exceptionReply(const std::vector<std::uint8_t> &request,
                                         std::uint8_t code)
{
    if (request.size() < 2)
        return {};
    // The high bit of the function code marks an exception: 0x10 comes back as 0x90.
    return withCrc({request[0], static_cast<std::uint8_t>(request[1] | 0x80), code});
}

std::vector<std::uint8_t> withBadCrc(std::vector<std::uint8_t> reply)
{
    // Flipping every bit of the last byte makes sure it differs from the right CRC.
    if (!reply.empty())
        reply.back() ^= 0xFF;
    return reply;
}
