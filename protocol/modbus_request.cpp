/*
 * Builds both write requests front to back: slave address, function code, then the words through
 * appendWord().
 */
#include "modbus_request.h"

#include "protocol.h"

namespace {

// Register 12901 is 0x3265 and goes out as 0x32, 0x65, the reverse of the CRC's byte order.
void appendWord(std::vector<std::uint8_t> &bytes, std::uint16_t word)
{
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

} // namespace

std::vector<std::uint8_t> writeSingleRegisterRequest(std::uint16_t address, std::uint16_t value)
{
    std::vector<std::uint8_t> request = {protocol::kSlaveAddress, protocol::kWriteSingleRegister};
    appendWord(request, address);
    appendWord(request, value);
    return request;
}

std::vector<std::uint8_t> writeMultipleRegistersRequest(std::uint16_t address,
                                                        const std::vector<std::uint16_t> &values)
{
    // Address, count, byte count, values.
    std::vector<std::uint8_t> request = {protocol::kSlaveAddress,
                                         protocol::kWriteMultipleRegisters};
    appendWord(request, address);
    appendWord(request, static_cast<std::uint16_t>(values.size()));
    // This field is a single byte, so values may hold at most 127 entries; the 32 registers of a
    // text block give 64.
    request.push_back(static_cast<std::uint8_t>(values.size() * 2));
    for (const std::uint16_t value : values)
        appendWord(request, value);
    return request;
}
