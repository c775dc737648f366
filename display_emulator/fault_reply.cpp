/*
 * Builds a slave's answers from the request's own bytes, each closed with a fresh CRC that
 * withBadCrc can then spoil. A request too short to answer gives an empty frame, which withBadCrc
 * passes on unchanged.
 */
#include "fault_reply.h"

#include "crc16.h"

namespace {

// Slave address, function code, then address and value or quantity.
constexpr std::size_t kEchoedBytes = 6;

std::vector<std::uint8_t> withCrc(std::vector<std::uint8_t> frame)
{
    appendModbusCrc(frame);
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
    // Function 6 comes back as 0x86.
    return withCrc({request[0], static_cast<std::uint8_t>(request[1] | 0x80), code});
}

std::vector<std::uint8_t> withBadCrc(std::vector<std::uint8_t> reply)
{
    // Inverting a whole byte guarantees a mismatch.
    if (!reply.empty())
        reply.back() ^= 0xFF;
    return reply;
}
