#include "image_stream.h"

#include "fakes.h"
#include "protocol.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A port with an output queue that a peer empties while the writer pauses,
// as a real UART does at its line rate; a pty can't show a queue.
class QueueingPort : public RawChannel, public Clock {
public:
    // capacity: bytes the queue takes before a write has to wait;
    // perPause: bytes the peer takes off the line during one pause.
    QueueingPort(std::size_t capacity, std::size_t perPause)
        : m_capacity(capacity), m_perPause(perPause)
    {
    }
    bool writeByte(std::uint8_t) override
    {
        // A full queue makes the writer wait for the line, as write(2) would.
        while (queued() >= m_capacity)
            peerReads(1);
        ++m_written;
        return true;
    }
    bool isOpen() const override { return true; }
    bool drain() override
    {
        ++drains;
        peerReads(queued());
        return true;
    }
    std::size_t queuedOutput() const override { return queued(); }
    void close() override {}
    void pause(std::chrono::microseconds) override { peerReads(m_perPause); }

    std::size_t read = 0; // bytes the peer has taken off the line
    int drains = 0;

private:
    std::size_t queued() const { return m_written - read; }
    void peerReads(std::size_t n) { read += std::min(n, queued()); }

    std::size_t m_capacity;
    std::size_t m_perPause;
    std::size_t m_written = 0;
};

TEST(StreamImage, ProgressCountsOnlyBytesThatLeftAndEndsAfterThePeerReadTheLast)
{
    const std::vector<std::uint8_t> image(protocol::kTransferImageBytes, 0x5A);
    QueueingPort port(4096, 100);
    std::vector<std::size_t> reported;
    std::size_t readAtLastReport = 0;
    const bool done = streamImage(image, port, port, [&](std::size_t written, std::size_t left) {
        EXPECT_LE(left, port.read) << "counted a byte the peer has not read";
        EXPECT_LE(left, written);
        reported.push_back(left);
        readAtLastReport = port.read;
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(port.read, image.size()) << "done before the peer read every byte";
    EXPECT_EQ(readAtLastReport, image.size());
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), image.size());
    // The first block's report is not the queue's capacity.
    EXPECT_LT(reported.front(), protocol::kUploadBlockBytes);
}

TEST(StreamImage, AQueueThatStaysFullIsFollowedDownBeforeTheDrain)
{
    const std::vector<std::uint8_t> image(protocol::kTransferImageBytes, 1);
    QueueingPort port(8192, 50);
    std::size_t reportsAfterLastWrite = 0;
    streamImage(image, port, port, [&](std::size_t written, std::size_t) {
        if (written == image.size())
            ++reportsAfterLastWrite;
    });
    // 8192 queued bytes at 50 a poll: the bar moves while the queue empties.
    EXPECT_GT(reportsAfterLastWrite, 100u);
    EXPECT_EQ(port.read, image.size());
}

TEST(StreamImage, AFailedWriteIsNoSuccess)
{
    auto log = std::make_shared<RawLog>();
    log->failAfter = 1000;
    FakeRawChannel channel(log);
    FakeClock clock;
    std::size_t lastWritten = 0;
    EXPECT_FALSE(streamImage(std::vector<std::uint8_t>(protocol::kTransferImageBytes, 2), channel,
                             clock,
                             [&](std::size_t written, std::size_t) { lastWritten = written; }));
    EXPECT_EQ(lastWritten, 2 * protocol::kUploadBlockBytes);
}

} // namespace
