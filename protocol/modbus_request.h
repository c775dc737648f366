#pragma once

#include <cstdint>
#include <vector>

// The two Modbus RTU requests the display takes, addressed to its slave
// address, without the CRC: libmodbus appends it when it sends a raw request,
// and appendModbusCrc (crc16.h) gives the frame as it goes on the line.
// Modbus Application Protocol V1.1b3, 6.6 and 6.12: every word high byte first.
std::vector<std::uint8_t> writeSingleRegisterRequest(std::uint16_t address, std::uint16_t value);
std::vector<std::uint8_t> writeMultipleRegistersRequest(std::uint16_t address,
                                                        const std::vector<std::uint16_t> &values);
