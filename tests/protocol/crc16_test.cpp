/*
 * Checks how receivedModbusCrc splits a frame and judges it, first on fixed frames, then on frames
 * appendModbusCrc has just finished. The first test takes its expected computed value from
 * modbusCrc16 over all but the last two bytes, while the carried value and the verdict stand in
 * the table.
 */
#include "crc16.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ReceivedCase {
    const char *name;
    std::vector<std::uint8_t> frame;
    // The frame's last two bytes read low byte first: 98 0B gives 0x0B98, and 0B 98 gives 0x980B.
    std::uint16_t carried;
    bool good;
};

// Write Single Register 1 := 3 on slave 1 goes on the line as
// 01 06 00 01 00 03 98 0B (CRC 0x0B98, low byte first).
const ReceivedCase kReceived[] = {
    {"as on the line", {0x01, 0x06, 0x00, 0x01, 0x00, 0x03, 0x98, 0x0B}, 0x0B98, true},
    {"CRC high byte first", {0x01, 0x06, 0x00, 0x01, 0x00, 0x03, 0x0B, 0x98}, 0x980B, false},
    {"low CRC byte changed", {0x01, 0x06, 0x00, 0x01, 0x00, 0x03, 0x99, 0x0B}, 0x0B99, false},
    {"high CRC byte changed", {0x01, 0x06, 0x00, 0x01, 0x00, 0x03, 0x98, 0x0A}, 0x0A98, false},
    {"a data bit changed", {0x01, 0x06, 0x00, 0x01, 0x00, 0x02, 0x98, 0x0B}, 0x0B98, false},
    {"nothing but the CRC of no bytes", {0xFF, 0xFF}, 0xFFFF, true},
};

TEST(ReceivedModbusCrc, ReadsTheLastTwoBytesAgainstTheRest)
{
    for (const ReceivedCase &c : kReceived) {
        SCOPED_TRACE(c.name);
        const FrameCrc crc = receivedModbusCrc(c.frame.data(), c.frame.size());
        EXPECT_EQ(crc.carried, c.carried);
        EXPECT_EQ(crc.computed, modbusCrc16(c.frame.data(), c.frame.size() - 2));
        EXPECT_EQ(crc.good(), c.good);
    }
}

TEST(ReceivedModbusCrc, AcceptsWhatAppendModbusCrcWrites)
{
    // Each frame is a copy, because appendModbusCrc lengthens it in place; the empty one ends up
    // as the two CRC bytes alone.
    for (std::vector<std::uint8_t> frame :
         {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{0x01},
          std::vector<std::uint8_t>{0x01, 0x10, 0x3E, 0x80, 0x00, 0x02, 0x04, 0, 0, 0, 0}}) {
        appendModbusCrc(frame);
        EXPECT_TRUE(receivedModbusCrc(frame.data(), frame.size()).good());
    }
}

} // namespace
