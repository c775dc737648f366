/*
 * Checks how a port is connected with retries, and how the raw channel behaves on a real
 * pseudo-terminal. The retry tests use a scripted opener and a clock that records its pauses, so
 * attempts and waits can be counted exactly. The pty tests use the real Qt opener to check byte
 * order, closing, a port that is already held and a line that goes away.
 */
#include "fakes.h"
#include "pty_pair.h"
#include "qt_raw_channel.h"
#include "serial_port_connect.h"

#include <QSerialPort>
#include <gtest/gtest.h>

namespace {

using std::chrono::seconds;

TEST(SerialPortConnect, APortThatNeverOpensCostsFourAttemptsAndFourPauses)
{
    FakePortOpener opener;
    // The fifth entry would succeed, so a fifth attempt would turn the result true; the test thus
    // proves that the tries end at four.
    opener.script = {false, false, false, false, true};
    FakeClock clock;
    auto previous = std::make_unique<FakeRawChannel>(opener.log);
    // Kept to compare identity afterwards, since ownership moves into arduino on the next line.
    RawChannel *before = previous.get();
    std::unique_ptr<RawChannel> arduino = std::move(previous);

    EXPECT_FALSE(serialPortConnect("COM7", arduino, opener, clock));

    EXPECT_EQ(opener.attempts, std::vector<std::string>(4, "COM7"));
    // A pause follows each failed attempt, the last one included, hence four and not three.
    EXPECT_EQ(clock.pauses, std::vector<std::chrono::microseconds>(4, seconds(1)));
    EXPECT_EQ(arduino.get(), before) << "a failed connect leaves the handle as it was";
}

TEST(SerialPortConnect, APortThatOpensAtTheSecondAttemptCostsOnePause)
{
    FakePortOpener opener;
    opener.script = {false, true};
    FakeClock clock;
    std::unique_ptr<RawChannel> arduino;

    EXPECT_TRUE(serialPortConnect("/dev/ttyUSB0", arduino, opener, clock));

    EXPECT_EQ(opener.attempts.size(), 2u);
    // One failure, one pause, then success: nothing is waited for after the port has opened.
    EXPECT_EQ(clock.pauses, std::vector<std::chrono::microseconds>{seconds(1)});
    ASSERT_TRUE(arduino);
    EXPECT_TRUE(arduino->isOpen());
}

TEST(RawChannelOnPty, BytesArriveInOrderAndCloseIsIdempotent)
{
    PtyPair pty;
    PtyReader device(pty.deviceEnd());
    QtPortOpener opener;
    auto channel = opener.open(pty.programEnd());
    ASSERT_TRUE(channel);
    EXPECT_TRUE(channel->isOpen());

    const std::vector<unsigned char> sent = {0x01, 0x06, 0x00, 0xFF, 0x0A, 0x0D, 0x11, 0x13, 0x7F};
    for (unsigned char byte : sent)
        ASSERT_TRUE(channel->writeByte(byte));
    EXPECT_TRUE(channel->drain());
    EXPECT_EQ(device.readAtLeast(sent.size()), sent) << "raw: no translation of CR, LF, XON, XOFF";

    channel->close();
    EXPECT_FALSE(channel->isOpen());
    channel->close();
    EXPECT_FALSE(channel->writeByte(0x55));
}

TEST(RawChannelOnPty, APortHeldByAnotherHolderCannotBeConnected)
{
    PtyPair pty;
    // Held through a plain QSerialPort, so the refusal does not depend on the other holder using
    // this program's channel.
    QSerialPort holder;
    holder.setPortName(QString::fromStdString(pty.programEnd()));
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));

    QtPortOpener opener;
    FakeClock clock;
    std::unique_ptr<RawChannel> arduino;
    EXPECT_FALSE(serialPortConnect(pty.programEnd(), arduino, opener, clock));
    EXPECT_EQ(clock.pauses.size(), 4u);
    EXPECT_FALSE(arduino);
    PortFailure refusal;
    // serialPortConnect gives only true or false, so the reason is asked from a channel directly.
    EXPECT_FALSE(QtRawChannel().open(pty.programEnd(), &refusal));
    EXPECT_EQ(refusal.problem, PortProblem::Busy);

    holder.close();
    EXPECT_TRUE(serialPortConnect(pty.programEnd(), arduino, opener, clock));
}

TEST(RawChannelOnPty, APulledLineMakesTheNextWriteFail)
{
    PtyPair pty;
    QtPortOpener opener;
    auto channel = opener.open(pty.programEnd());
    ASSERT_TRUE(channel);
    // Shows that the line worked before it was pulled, so the later failure comes from the loss.
    ASSERT_TRUE(channel->writeByte(1));
    pty.stop();
    bool failed = false;
    // The first writes may still land in the kernel's buffer; a lost line must
    // show within a buffer's worth of bytes, well before the stall timeout.
    for (int i = 0; i < 70000 && !failed; ++i)
        failed = !channel->writeByte(static_cast<std::uint8_t>(i));
    EXPECT_TRUE(failed);
}

} // namespace
