/*
 * Computes the CRC bit by bit without a table, appends it to a frame and reads it back from a
 * received one.
 */
#include "crc16.h"

std::uint16_t modbusCrc16(const std::uint8_t *data, std::size_t size)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // A 1 shifted out folds in the polynomial: 0x0001 becomes 0xA001, while 0x0002 becomes
        // 0x0001.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

void appendModbusCrc(std::vector<std::uint8_t> &frame)
{
    const std::uint16_t crc = modbusCrc16(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

FrameCrc receivedModbusCrc(const std::uint8_t *frame, std::size_t size)
{
    // Bytes 0x34, 0x12 read as 0x1234. With size below 2 the unsigned index would wrap.
    const std::uint16_t carried =
        static_cast<std::uint16_t>(frame[size - 2] | frame[size - 1] << 8);
    return {carried, modbusCrc16(frame, size - 2)};
}
