/*
 * Builds the request without a checksum, appends the CRC and copies the result into a fixed-size
 * array.
 */
#include "start_command.h"

#include "crc16.h"
#include "modbus_request.h"

#include <algorithm>

std::array<std::uint8_t, 8> modbusBytes(std::uint16_t imageModeValue)
{
    std::vector<std::uint8_t> frame =
        writeSingleRegisterRequest(protocol::kImageModeRegister, imageModeValue);
    appendModbusCrc(frame);
    std::array<std::uint8_t, 8> bytes{};
    // Six bytes of request and two of CRC fill the array exactly.
    std::copy_n(frame.begin(), bytes.size(), bytes.begin());
    return bytes;
}
