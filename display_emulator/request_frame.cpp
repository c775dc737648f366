#include "request_frame.h"

#include "crc16.h"
#include "protocol.h"

#include <modbus.h>

namespace {

constexpr std::size_t kCrcLength = 2;
// What requestLength gives for bytes that can't start a request.
constexpr std::size_t kNone = ~std::size_t(0);

// A request whose data ends in a byte count: header bytes before the count,
// the count's position and its bounds.
struct Counted {
    std::size_t header;
    std::size_t min;
    std::size_t max;
};

std::size_t countedLength(const std::uint8_t *data, std::size_t size, Counted c)
{
    if (size < c.header)
        return 0;
    const std::size_t count = data[c.header - 1];
    if (count < c.min || count > c.max)
        return kNone;
    return c.header + count + kCrcLength;
}

// A request's length, CRC included, from what has come of it so far: 0 when
// more bytes are needed to tell, kNone when they can't start a request. The
// lengths and the bounds of the counts are those of Modbus Application
// Protocol V1.1b3, 6.1 to 6.21, with the slave address and the CRC of Modbus
// over Serial Line V1.02, 2.5.1.
std::size_t requestLength(const std::uint8_t *data, std::size_t size)
{
    switch (data[1]) {
    case 1: // Read Coils
    case 2: // Read Discrete Inputs
    case kReadHoldingRegisters:
    case 4: // Read Input Registers
    case 5: // Write Single Coil
    case protocol::kWriteSingleRegister:
    case 8: // Diagnostics, a sub-function and one data word
        return 8;
    case 7:  // Read Exception Status
    case 11: // Get Comm Event Counter
    case 12: // Get Comm Event Log
    case 17: // Report Server ID
        return 4;
    case 15: { // Write Multiple Coils: quantity, then a byte for every 8
        if (size < 7)
            return 0;
        const std::size_t quantity = requestWord(data + 4);
        if (quantity < 1 || quantity > 0x7B0 || data[6] != (quantity + 7) / 8)
            return kNone;
        return countedLength(data, size, {7, 1, 0xF6});
    }
    case protocol::kWriteMultipleRegisters: {
        if (size < 7)
            return 0;
        // Refuse a header that can't be right before waiting for up to 255
        // bytes that may be a real request behind line noise.
        const std::size_t quantity = requestWord(data + 4);
        if (quantity < 1 || quantity > MODBUS_MAX_WRITE_REGISTERS || data[6] != 2 * quantity)
            return kNone;
        return countedLength(data, size, {7, 2, 2 * MODBUS_MAX_WRITE_REGISTERS});
    }
    case 20: // Read File Record
        return countedLength(data, size, {3, 0x07, 0xF5});
    case 21: // Write File Record
        return countedLength(data, size, {3, 0x09, 0xFB});
    case 22: // Mask Write Register
        return 10;
    case 23: { // Read/Write Multiple Registers
        if (size < 11)
            return 0;
        const std::size_t quantity = requestWord(data + 8);
        if (quantity < 1 || quantity > 0x79 || data[10] != 2 * quantity)
            return kNone;
        return countedLength(data, size, {11, 2, 0xF2});
    }
    case 24: // Read FIFO Queue
        return 6;
    case 43: // Read Device Identification (MEI type 14)
        return 7;
    default:
        return kNone;
    }
}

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

    const std::size_t length = requestLength(data, size);
    if (length == kNone)
        return {Result::NotRequest};
    if (length == 0 || size < length)
        return {Result::NeedMore};
    if (!receivedModbusCrc(data, length).good())
        return {Result::NotRequest};
    return {Result::Request, length};
}
