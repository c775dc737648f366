#include "start_command.h"

#include "crc16.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::array<std::uint8_t, 8>;

// A second CRC-16/MODBUS, written from the definition in Modbus over Serial
// Line V1.02 (6.2.2) with the polynomial 0x8005 reflected bit by bit.
std::uint16_t referenceCrc(const std::vector<std::uint8_t> &bytes)
{
    std::uint32_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i) {
            const bool lsb = crc & 1;
            crc >>= 1;
            if (lsb)
                crc ^= 0xA001; // 0x8005 with its 16 bits reversed
        }
    }
    return std::uint16_t(crc);
}

TEST(ModbusCrc, MatchesPublishedExamples)
{
    // Write Single Register 1 := 3 on slave 1 goes on the wire as
    // 01 06 00 01 00 03 98 0B; Read Holding Registers 0..9 as 01 03 00 00 00 0A C5 CD.
    const std::uint8_t write[] = {0x01, 0x06, 0x00, 0x01, 0x00, 0x03};
    EXPECT_EQ(modbusCrc16(write, sizeof write), 0x0B98);
    const std::uint8_t read[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
    EXPECT_EQ(modbusCrc16(read, sizeof read), 0xCDC5);
}

TEST(StartCommand, ValueOneGivesTheKnownEightBytes)
{
    EXPECT_EQ(modbusBytes(1), (Bytes{0x01, 0x06, 0x69, 0x79, 0x00, 0x01, 0x84, 0x4F}));
}

TEST(StartCommand, DefaultUsesTheBuildsImageModeValue)
{
    const std::uint16_t value = protocol::kImageModeValue;
    const std::vector<std::uint8_t> request = {
        1, 6, 105, 121, std::uint8_t(value >> 8), std::uint8_t(value & 0xFF)};
    const std::uint16_t crc = referenceCrc(request);
    EXPECT_EQ(modbusBytes(), (Bytes{request[0], request[1], request[2], request[3], request[4],
                                    request[5], std::uint8_t(crc & 0xFF), std::uint8_t(crc >> 8)}));
}

TEST(StartCommand, HighByteOfTheValueGoesFirst)
{
    const Bytes bytes = modbusBytes(0x1234);
    EXPECT_EQ(bytes[4], 0x12);
    EXPECT_EQ(bytes[5], 0x34);
    const std::uint16_t crc = referenceCrc({bytes.begin(), bytes.begin() + 6});
    EXPECT_EQ(bytes[6], crc & 0xFF);
    EXPECT_EQ(bytes[7], crc >> 8);
}

} // namespace
