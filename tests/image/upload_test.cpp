/*
 * Drives sendBytes and writeStartCommand against a fake channel and a fake clock, so nothing
 * touches a real port or sleeps. Each test builds a fresh FakePort, makes the call, then compares
 * the shared log's attempts and accepted bytes, and for uploads the clock's recorded pauses, with
 * exact counts. The numbers rest on one layout: 46852 bytes sent as 106 blocks of 442.
 */
#include "upload.h"

#include "fakes.h"
#include "start_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// A fake port and its record of what was written.
struct FakePort {
    // Must stay declared before channel, whose initializer copies this pointer; members are
    // initialized in declaration order.
    std::shared_ptr<RawLog> log = std::make_shared<RawLog>();
    FakeRawChannel channel{log};
};

std::vector<std::uint8_t> transferImage()
{
    std::vector<std::uint8_t> bytes(46852);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i * 31 + i / 256);
    return bytes;
}

// What one progress call reported, plus the log's size at that moment, which ties the report to
// the bytes already out.
struct Block {
    int blocks;
    std::string percent;
    std::size_t bytesWritten;
};

TEST(PercentText, IsTheWholePercentageAndASign)
{
    // The percentage is cut, not rounded: 442 of 46852 is 0.94 and gives 0, and 46851 is 99.99 and
    // still gives 99.
    EXPECT_EQ(percentText(0), "0 %");
    EXPECT_EQ(percentText(442), "0 %");
    EXPECT_EQ(percentText(884), "1 %");
    EXPECT_EQ(percentText(23426), "50 %");
    EXPECT_EQ(percentText(46851), "99 %");
    EXPECT_EQ(percentText(46852), "100 %");
}

TEST(SendBytes, WritesEveryByteInOrderWithAPauseAndProgressAfterEachBlock)
{
    FakePort port;
    FakeClock clock;
    std::vector<std::size_t> bytesAtPause;
    // Runs inside each pause, so the sizes show that a pause falls after its whole block and
    // before the next one.
    clock.onPause = [&] { bytesAtPause.push_back(port.log->bytes.size()); };
    std::vector<Block> blocks;
    const auto image = transferImage();
    const bool ok = sendBytes(image, &port.channel, clock, [&](int n, const std::string &percent) {
        blocks.push_back({n, percent, port.log->bytes.size()});
    });

    EXPECT_TRUE(ok);
    EXPECT_EQ(port.log->attempts, 46852u); // one write per byte
    EXPECT_EQ(port.log->bytes, image);
    // ASSERT rather than EXPECT, since the loop below indexes these vectors up to 105.
    ASSERT_EQ(clock.pauses.size(), 106u);
    ASSERT_EQ(blocks.size(), 106u);
    for (std::size_t i = 0; i < 106; ++i) {
        EXPECT_EQ(clock.pauses[i], std::chrono::microseconds(500));
        EXPECT_EQ(bytesAtPause[i], 442 * (i + 1));
        EXPECT_EQ(blocks[i].blocks, int(i + 1));
        EXPECT_EQ(blocks[i].bytesWritten, 442 * (i + 1));
        EXPECT_EQ(blocks[i].percent, percentText(442 * (i + 1)));
    }
    EXPECT_EQ(blocks[0].percent, "0 %");   // after 442
    EXPECT_EQ(blocks[1].percent, "1 %");   // after 884
    EXPECT_EQ(blocks[52].percent, "50 %"); // after 23426
    EXPECT_EQ(blocks[105].percent, "100 %");
}

TEST(SendBytes, StopsAtTheFirstFailedWrite)
{
    // The edges: the first byte, the last of block one, the first of block two, one mid-upload and
    // the very last.
    for (const std::size_t failAt : {std::size_t(1), std::size_t(442), std::size_t(443),
                                     std::size_t(30000), std::size_t(46852)}) {
        FakePort port;
        port.log->failAfter = long(failAt) - 1; // write number failAt fails, and every one after
        FakeClock clock;
        int lastBlock = 0;
        const auto image = transferImage();
        EXPECT_FALSE(sendBytes(image, &port.channel, clock,
                               [&](int n, const std::string &) { lastBlock = n; }));
        EXPECT_EQ(port.log->attempts, failAt) << "no write after the failed one";
        EXPECT_EQ(port.log->bytes, std::vector<std::uint8_t>(
                                       image.begin(), image.begin() + std::ptrdiff_t(failAt - 1)));
        // Only completed blocks count: failing at 442 leaves 441 / 442 = 0 blocks, failing at 443
        // leaves 1.
        EXPECT_EQ(std::size_t(lastBlock), (failAt - 1) / 442);
        EXPECT_EQ(clock.pauses.size(), (failAt - 1) / 442);
    }
}

TEST(SendBytes, ShortOrEmptyBufferFailsWhereItRunsOut)
{
    for (const std::size_t size : {std::size_t(0), std::size_t(1000), std::size_t(46851)}) {
        FakePort port;
        FakeClock clock;
        const std::vector<std::uint8_t> image(size, 0x5A);
        EXPECT_FALSE(sendBytes(image, &port.channel, clock));
        EXPECT_EQ(port.log->attempts, size);
        // A partial block earns no pause: 1000 bytes give 2, and 46851 give 105.
        EXPECT_EQ(clock.pauses.size(), size / 442);
    }
}

TEST(SendBytes, ClosedOrMissingChannelFails)
{
    FakePort port;
    port.channel.close();
    FakeClock clock;
    EXPECT_FALSE(sendBytes(transferImage(), &port.channel, clock));
    // The upload finds the closed channel through its first write, which counts as an attempt.
    EXPECT_EQ(port.log->attempts, 1u);
    EXPECT_FALSE(sendBytes(transferImage(), nullptr, clock));
    EXPECT_TRUE(clock.pauses.empty());
}

TEST(WriteStartCommand, WritesTheEightBytesEachOnItsOwn)
{
    FakePort port;
    EXPECT_TRUE(writeStartCommand(&port.channel));
    const auto command = modbusBytes();
    EXPECT_EQ(port.log->attempts, 8u);
    EXPECT_EQ(port.log->bytes, std::vector<std::uint8_t>(command.begin(), command.end()));
}

TEST(WriteStartCommand, StopsAtTheFirstFailedWrite)
{
    FakePort port;
    port.log->failAfter = 2;
    EXPECT_FALSE(writeStartCommand(&port.channel));
    // Two writes succeed and the third is tried and fails, hence three attempts but two bytes.
    EXPECT_EQ(port.log->attempts, 3u);
    EXPECT_EQ(port.log->bytes.size(), 2u);
}

TEST(WriteStartCommand, ClosedOrMissingChannelFails)
{
    FakePort port;
    port.channel.close();
    EXPECT_FALSE(writeStartCommand(&port.channel));
    // Unlike the upload, the command attempts no write at all on a closed channel.
    EXPECT_EQ(port.log->attempts, 0u);
    EXPECT_FALSE(writeStartCommand(nullptr));
}

} // namespace
