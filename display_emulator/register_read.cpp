/*
 * Answers a request from the register values, which are indexed by address. The checks run in
 * order of function, length, quantity and range, and the first to fail decides the exception code.
 * Only a request that passes them all reaches the loop that copies values into the frame.
 */
#include "register_read.h"

#include "crc16.h"
#include "fault_reply.h"
#include "protocol.h"
#include "request_frame.h"

namespace {

constexpr std::size_t kMaxReadRegisters = 125;
constexpr std::uint8_t kIllegalFunction = 1;
constexpr std::uint8_t kIllegalDataAddress = 2;
constexpr std::uint8_t kIllegalDataValue = 3;

struct Range {
    std::size_t first;
    std::size_t count;
};
constexpr Range kReadable[] = {
    {protocol::kTextWriteRegister, 1},
    {protocol::kTextBlockRegister, protocol::kTextBlockRegisters},
    {protocol::kImageModeRegister, 1},
};

ReadAnswer exception(const std::vector<std::uint8_t> &request, std::uint8_t code)
{
    // The code is returned even when the request is under two bytes and the frame stays empty.
    return {exceptionReply(request, code), code};
}

} // namespace

bool isReadableRange(std::uint16_t first, std::size_t count)
{
    // The whole read must fit in one entry; one that spans two is refused. The sum is taken in
    // std::size_t, so it can't wrap at 16 bits.
    for (const Range &range : kReadable)
        if (first >= range.first && first + count <= range.first + range.count)
            return true;
    return false;
}

ReadAnswer answerRead(const std::vector<std::uint8_t> &request,
                      const std::vector<std::uint16_t> &registers)
{
    // Function 3's request: slave, function, address, quantity and CRC.
    if (request.size() < 2 || request[1] != kReadHoldingRegisters)
        return exception(request, kIllegalFunction);
    if (request.size() < 8)
        return exception(request, kIllegalDataValue);
    const std::uint16_t first = requestWord(request.data() + 2);
    const std::size_t quantity = requestWord(request.data() + 4);
    if (quantity < 1 || quantity > kMaxReadRegisters)
        return exception(request, kIllegalDataValue);
    // The size check keeps the loop below inside registers.
    if (!isReadableRange(first, quantity) || first + quantity > registers.size())
        return exception(request, kIllegalDataAddress);

    // The byte count fits its single byte: 125 registers make 250.
    std::vector<std::uint8_t> frame = {request[0], kReadHoldingRegisters,
                                       static_cast<std::uint8_t>(2 * quantity)};
    for (std::size_t i = 0; i < quantity; ++i) {
        const std::uint16_t value = registers[first + i];
        frame.push_back(static_cast<std::uint8_t>(value >> 8));
        frame.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
    appendModbusCrc(frame);
    return {frame, 0};
}
