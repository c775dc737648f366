#include "request_frame.h"

#include "crc16.h"
#include "protocol.h"

#include <modbus.h>

namespace {

// Slave address, function code, address and quantity or value (Modbus over
// Serial Line V1.02, 2.5.1; Modbus Application Protocol V1.1b3, 6.6 and 6.12).
constexpr std::size_t kSingleLength = 8;
constexpr std::size_t kMultipleHeader = 7;
constexpr std::size_t kCrcLength = 2;

} // namespace

std::uint16_t requestWord(const std::uint8_t *at)
{
    return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

RequestMatch matchRequest(const std::uint8_t *data, std::size_t size)
{
    using Result = RequestMatch::Result;
    if (size < 1)
        return {Result::NeedMore};
    if (data[0] != protocol::kSlaveAddress)
        return {Result::NotRequest};
    if (size < 2)
        return {Result::NeedMore};

    std::size_t length = 0;
    if (data[1] == protocol::kWriteSingleRegister) {
        length = kSingleLength;
    } else if (data[1] == protocol::kWriteMultipleRegisters) {
        if (size < kMultipleHeader)
            return {Result::NeedMore};
        // Refuse a header that can't be right before waiting for up to 255
        // bytes that may be a real request behind line noise.
        const std::size_t quantity = requestWord(data + 4);
        const std::size_t byteCount = data[6];
        if (quantity < 1 || quantity > MODBUS_MAX_WRITE_REGISTERS || byteCount != 2 * quantity)
            return {Result::NotRequest};
        length = kMultipleHeader + byteCount + kCrcLength;
    } else {
        return {Result::NotRequest};
    }

    if (size < length)
        return {Result::NeedMore};
    const std::uint16_t crc = modbusCrc16(data, length - kCrcLength);
    const bool crcOk = data[length - 2] == (crc & 0xFF) && data[length - 1] == (crc >> 8);
    if (!crcOk)
        return {Result::NotRequest};
    return {Result::Request, length};
}
