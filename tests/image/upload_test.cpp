#include "upload.h"

#include "start_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records what was written; the write numbered failAt (from 1) fails, and
// every write after it too, as on a removed port.
class FakeChannel : public RawChannel {
public:
    bool writeByte(std::uint8_t byte) override
    {
        ++writes;
        if (!open || (failAt && writes >= *failAt))
            return false;
        written.push_back(byte);
        return true;
    }
    bool isOpen() const override { return open; }
    bool drain() override { return open; }
    void close() override { open = false; }

    bool open = true;
    std::optional<std::size_t> failAt;
    std::size_t writes = 0;
    std::vector<std::uint8_t> written;
};

// Records each pause with the number of bytes written before it.
class FakeClock : public Clock {
public:
    explicit FakeClock(const FakeChannel &channel) : m_channel(channel) {}
    void pause(std::chrono::microseconds duration) override
    {
        pauses.emplace_back(duration, m_channel.written.size());
    }
    std::vector<std::pair<std::chrono::microseconds, std::size_t>> pauses;

private:
    const FakeChannel &m_channel;
};

std::vector<std::uint8_t> transferImage()
{
    std::vector<std::uint8_t> bytes(46852);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i * 31 + i / 256);
    return bytes;
}

struct Block {
    int blocks;
    std::string percent;
    std::size_t bytesWritten;
};

TEST(PercentText, IsTheWholePercentageAndASign)
{
    EXPECT_EQ(percentText(0), "0 %");
    EXPECT_EQ(percentText(442), "0 %");
    EXPECT_EQ(percentText(884), "1 %");
    EXPECT_EQ(percentText(23426), "50 %");
    EXPECT_EQ(percentText(46851), "99 %");
    EXPECT_EQ(percentText(46852), "100 %");
}

TEST(SendBytes, WritesEveryByteInOrderWithAPauseAndProgressAfterEachBlock)
{
    FakeChannel channel;
    FakeClock clock(channel);
    std::vector<Block> blocks;
    const auto image = transferImage();
    const bool ok = sendBytes(image, &channel, clock, [&](int n, const std::string &percent) {
        blocks.push_back({n, percent, channel.written.size()});
    });

    EXPECT_TRUE(ok);
    EXPECT_EQ(channel.writes, 46852u); // one write per byte
    EXPECT_EQ(channel.written, image);
    ASSERT_EQ(clock.pauses.size(), 106u);
    ASSERT_EQ(blocks.size(), 106u);
    for (std::size_t i = 0; i < 106; ++i) {
        EXPECT_EQ(clock.pauses[i].first, std::chrono::microseconds(500));
        EXPECT_EQ(clock.pauses[i].second, 442 * (i + 1));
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
    for (const std::size_t failAt : {std::size_t(1), std::size_t(442), std::size_t(443),
                                     std::size_t(30000), std::size_t(46852)}) {
        FakeChannel channel;
        channel.failAt = failAt;
        FakeClock clock(channel);
        int lastBlock = 0;
        const auto image = transferImage();
        EXPECT_FALSE(
            sendBytes(image, &channel, clock, [&](int n, const std::string &) { lastBlock = n; }));
        EXPECT_EQ(channel.writes, failAt) << "no write after the failed one";
        EXPECT_EQ(channel.written, std::vector<std::uint8_t>(
                                       image.begin(), image.begin() + std::ptrdiff_t(failAt - 1)));
        EXPECT_EQ(std::size_t(lastBlock), (failAt - 1) / 442);
        EXPECT_EQ(clock.pauses.size(), (failAt - 1) / 442);
    }
}

TEST(SendBytes, ShortOrEmptyBufferFailsWhereItRunsOut)
{
    for (const std::size_t size : {std::size_t(0), std::size_t(1000), std::size_t(46851)}) {
        FakeChannel channel;
        FakeClock clock(channel);
        const std::vector<std::uint8_t> image(size, 0x5A);
        EXPECT_FALSE(sendBytes(image, &channel, clock));
        EXPECT_EQ(channel.writes, size);
        EXPECT_EQ(clock.pauses.size(), size / 442);
    }
}

TEST(SendBytes, ClosedOrMissingChannelFails)
{
    FakeChannel channel;
    channel.open = false;
    FakeClock clock(channel);
    EXPECT_FALSE(sendBytes(transferImage(), &channel, clock));
    EXPECT_EQ(channel.writes, 1u);
    EXPECT_FALSE(sendBytes(transferImage(), nullptr, clock));
    EXPECT_TRUE(clock.pauses.empty());
}

TEST(WriteStartCommand, WritesTheEightBytesEachOnItsOwn)
{
    FakeChannel channel;
    EXPECT_TRUE(writeStartCommand(&channel));
    const auto command = modbusBytes();
    EXPECT_EQ(channel.writes, 8u);
    EXPECT_EQ(channel.written, std::vector<std::uint8_t>(command.begin(), command.end()));
}

TEST(WriteStartCommand, StopsAtTheFirstFailedWrite)
{
    FakeChannel channel;
    channel.failAt = 3;
    EXPECT_FALSE(writeStartCommand(&channel));
    EXPECT_EQ(channel.writes, 3u);
    EXPECT_EQ(channel.written.size(), 2u);
}

TEST(WriteStartCommand, ClosedOrMissingChannelFails)
{
    FakeChannel channel;
    channel.open = false;
    EXPECT_FALSE(writeStartCommand(&channel));
    EXPECT_EQ(channel.writes, 0u);
    EXPECT_FALSE(writeStartCommand(nullptr));
}

} // namespace
