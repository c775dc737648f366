#include "start_command.h"

#include "crc16.h"

std::array<std::uint8_t, 8> modbusBytes(std::uint16_t imageModeValue)
{
    // Modbus Application Protocol V1.1b3, 6.6: Write Single Register carries
    // the register address and the value, each high byte first.
    std::array<std::uint8_t, 8> bytes = {
        protocol::kSlaveAddress,
        protocol::kWriteSingleRegister,
        static_cast<std::uint8_t>(protocol::kImageModeRegister >> 8),
        static_cast<std::uint8_t>(protocol::kImageModeRegister & 0xFF),
        static_cast<std::uint8_t>(imageModeValue >> 8),
        static_cast<std::uint8_t>(imageModeValue & 0xFF),
        0,
        0,
    };
    const std::uint16_t crc = modbusCrc16(bytes.data(), 6);
    bytes[6] = static_cast<std::uint8_t>(crc & 0xFF); // the CRC goes low byte first
    bytes[7] = static_cast<std::uint8_t>(crc >> 8);
    return bytes;
}
