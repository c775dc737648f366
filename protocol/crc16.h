#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// CRC-16 of Modbus RTU (Modbus over Serial Line V1.02, 6.2.2): reflected
// polynomial 0xA001, initial value 0xFFFF; it goes on the line low byte first.
std::uint16_t modbusCrc16(const std::uint8_t *data, std::size_t size);

// Appends the frame's CRC, low byte first, as it goes on the line.
void appendModbusCrc(std::vector<std::uint8_t> &frame);

// What a received frame's last two bytes carry, read low byte first, and the
// CRC of the bytes before them; the frame holds at least those two bytes.
struct FrameCrc {
    std::uint16_t carried;
    std::uint16_t computed;
    bool good() const { return carried == computed; }
};
FrameCrc receivedModbusCrc(const std::uint8_t *frame, std::size_t size);
