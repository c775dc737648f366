#include "libmodbus_channel.h"

#include "clock.h"
#include "fakes.h"
#include "modbus_slave.h"
#include "protocol.h"
#include "pty_pair.h"
#include "register_block.h"
#include "start_command.h"
#include "text_send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using testing::HasSubstr;
using Request = ModbusSlave::Request;

namespace {

const Request kTextWrite{protocol::kWriteSingleRegister, protocol::kTextWriteRegister};
const Request kBlockWrite{protocol::kWriteMultipleRegisters, protocol::kTextBlockRegister};
const Request kImageModeWrite{protocol::kWriteSingleRegister, protocol::kImageModeRegister};

// The device's echo of the start-of-image command, as the raw channel leaves it unread.
std::vector<std::uint8_t> startOfImageEcho()
{
    const auto command = modbusBytes();
    return {command.begin(), command.end()};
}

// Polls until the tty's input queue holds at least count bytes, without reading them.
bool waitForPendingInput(const std::string &tty, int count)
{
    const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    int pending = 0;
    while (ioctl(fd, FIONREAD, &pending) == 0 && pending < count &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ::close(fd);
    return pending >= count;
}

TextRegisters sampleRegisters()
{
    TextRegisters registers{};
    EXPECT_TRUE(
        textRegisters("Olá, mundo! Ação 1234567890 çÇ", "Segunda linha", &registers, nullptr));
    return registers;
}

class LibmodbusChannelTest : public testing::Test {
protected:
    void SetUp() override
    {
        PortFailure failure;
        m_channel = LibmodbusOpener().open(m_pty.programEnd(), &failure);
        ASSERT_NE(m_channel, nullptr) << failure.words;
    }

    // In place of the channel of SetUp, which holds the port.
    void reopen(const ModbusSettings &settings)
    {
        m_channel->close();
        PortFailure failure;
        m_channel = LibmodbusOpener(settings).open(m_pty.programEnd(), &failure);
        ASSERT_NE(m_channel, nullptr) << failure.words;
    }

    void expectTextInSlave(const TextRegisters &registers)
    {
        EXPECT_EQ(m_slave.registerValue(protocol::kTextWriteRegister), protocol::kTextWriteValue);
        EXPECT_EQ(m_slave.registerValues(protocol::kTextBlockRegister, registers.size()),
                  std::vector<std::uint16_t>(registers.begin(), registers.end()));
    }

    PtyPair m_pty;
    ModbusSlave m_slave{m_pty.deviceEnd()};
    std::unique_ptr<ModbusChannel> m_channel;
};

TEST_F(LibmodbusChannelTest, SendWritesTextWriteValueFirstThenTheBlock)
{
    const TextRegisters registers = sampleRegisters();
    SleepClock clock;

    const auto start = std::chrono::steady_clock::now();
    const auto failure = sendTextRegisters(*m_channel, registers, clock);
    ASSERT_FALSE(failure) << failure->why.words;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    RecordProperty(
        "send_ms",
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));

    EXPECT_EQ(m_slave.requests(), (std::vector<Request>{kTextWrite, kBlockWrite}));
    expectTextInSlave(registers);
}

TEST_F(LibmodbusChannelTest, StrayEchoOnTheLineIsNotTakenForTheAnswer)
{
    m_slave.sendRaw(startOfImageEcho());
    ASSERT_TRUE(waitForPendingInput(m_pty.programEnd(), 8));

    const TextRegisters registers = sampleRegisters();
    FakeClock clock;
    const auto failure = sendTextRegisters(*m_channel, registers, clock);
    ASSERT_FALSE(failure) << failure->why.words;

    EXPECT_EQ(m_slave.requests(), (std::vector<Request>{kTextWrite, kBlockWrite}));
    expectTextInSlave(registers);
}

TEST_F(LibmodbusChannelTest, ClosedChannelRefusesRequests)
{
    m_channel->close();
    m_channel->close();
    ModbusFailure failure;
    EXPECT_FALSE(m_channel->writeRegister(protocol::kTextWriteRegister, 1, &failure));
    EXPECT_EQ(failure.problem, ModbusProblem::ChannelClosed);
    EXPECT_EQ(failure.code, 0);
    EXPECT_EQ(failure.words, "");
}

struct Misbehaviour {
    const char *name;
    ModbusSlave::Mode mode;
    std::vector<Request> requests; // only an unanswered request goes out twice
    ModbusProblem problem;
};

void PrintTo(const Misbehaviour &c, std::ostream *os)
{
    *os << c.name;
}

class LibmodbusChannelFailure : public LibmodbusChannelTest,
                                public testing::WithParamInterface<Misbehaviour> {};

TEST_P(LibmodbusChannelFailure, ReportsTheFirstWriteAndStops)
{
    const Misbehaviour &c = GetParam();
    m_slave.setMode(c.mode);
    FakeClock clock;

    const auto start = std::chrono::steady_clock::now();
    const auto failure = sendTextRegisters(*m_channel, sampleRegisters(), clock);
    // Bound against a hang, far above the 2 x 0.3 s of a repeated request.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->firstRegister, protocol::kTextWriteRegister);
    EXPECT_EQ(failure->count, 1u);
    EXPECT_EQ(failure->why.problem, c.problem);
    EXPECT_NE(failure->why.code, 0);
    EXPECT_EQ(failure->why.words, modbus_strerror(failure->why.code));

    // A healthy request afterwards: the line is FIFO, so once it arrived the
    // slave has seen everything the failed send put out, and the channel recovered.
    m_slave.setMode(ModbusSlave::Mode::Answer);
    ModbusFailure healthy;
    ASSERT_TRUE(m_channel->writeRegister(protocol::kImageModeRegister, 1, &healthy))
        << healthy.words;
    std::vector<Request> expected = c.requests;
    expected.push_back(kImageModeWrite);
    EXPECT_EQ(m_slave.requests(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    LibmodbusChannel, LibmodbusChannelFailure,
    testing::Values(
        Misbehaviour{
            "Silent", ModbusSlave::Mode::Silent, {kTextWrite, kTextWrite}, ModbusProblem::NoAnswer},
        Misbehaviour{
            "Exception", ModbusSlave::Mode::Exception, {kTextWrite}, ModbusProblem::Refused},
        Misbehaviour{
            "Garbled", ModbusSlave::Mode::Garbled, {kTextWrite}, ModbusProblem::BadAnswer}),
    [](const testing::TestParamInfo<Misbehaviour> &info) { return std::string(info.param.name); });

struct EarlierAnswer {
    const char *name;
    bool matchAnswers;
    bool earlierRequestWasAnotherChannels;
    std::uint16_t failedWrite; // its first register; 0: the send goes through
};

void PrintTo(const EarlierAnswer &c, std::ostream *os)
{
    *os << c.name;
}

class LibmodbusChannelEarlierAnswer : public LibmodbusChannelTest,
                                      public testing::WithParamInterface<EarlierAnswer> {};

// The device answers the request before the one in hand once more, just ahead
// of the right answer, as a device that answers later than the timeout does
// with the repeat of a request. Matched, that answer is set aside when this
// channel sent the request it answers; otherwise it still reads as corrupt.
// Unmatched, the first answer is taken.
TEST_P(LibmodbusChannelEarlierAnswer, IsSetAsideOnlyWhenMatchedAndTheChannelsOwn)
{
    const EarlierAnswer &c = GetParam();
    ModbusFailure earlier;
    if (c.earlierRequestWasAnotherChannels) {
        ASSERT_TRUE(m_channel->writeRegister(protocol::kImageModeRegister, 1, &earlier))
            << earlier.words;
    }
    ModbusSettings settings;
    settings.matchAnswers = c.matchAnswers;
    reopen(settings);
    m_slave.setMode(ModbusSlave::Mode::RepeatsEarlierAnswer);

    const TextRegisters registers = sampleRegisters();
    FakeClock clock;
    const auto failure = sendTextRegisters(*m_channel, registers, clock);

    if (c.failedWrite == 0) {
        EXPECT_FALSE(failure) << failure->why.words;
        EXPECT_EQ(m_slave.requests(), (std::vector<Request>{kTextWrite, kBlockWrite}));
        expectTextInSlave(registers);
    } else {
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->firstRegister, c.failedWrite);
        EXPECT_EQ(failure->why.problem, ModbusProblem::BadAnswer);
    }
}

INSTANTIATE_TEST_SUITE_P(
    LibmodbusChannel, LibmodbusChannelEarlierAnswer,
    testing::Values(EarlierAnswer{"Matched", true, false, 0},
                    EarlierAnswer{"Unmatched", false, false, protocol::kTextBlockRegister},
                    EarlierAnswer{"MatchedButAnotherChannelsRequest", true, true,
                                  protocol::kTextWriteRegister}),
    [](const testing::TestParamInfo<EarlierAnswer> &info) { return std::string(info.param.name); });

struct LateDevice {
    const char *name;
    std::chrono::milliseconds delay;
    bool confirmed;
};

void PrintTo(const LateDevice &c, std::ostream *os)
{
    *os << c.name;
}

class LibmodbusChannelLateDevice : public LibmodbusChannelTest,
                                   public testing::WithParamInterface<LateDevice> {};

// Matched, a request and its repeat have 2 x 100 ms from the first sending:
// an answer to the first sending that comes while the repeat waits confirms
// the write; one that can only come at the end of that time counts as none,
// however late the channel's thread wakes.
TEST_P(LibmodbusChannelLateDevice, ConfirmsWithinTheTimeAllowedOfAllAttempts)
{
    const LateDevice &c = GetParam();
    ModbusSettings settings;
    settings.responseTimeout = 100ms;
    settings.repeats = 1;
    settings.matchAnswers = true;
    reopen(settings);
    m_slave.setAnswerDelay(c.delay);

    ModbusFailure failure;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_channel->writeRegister(protocol::kTextWriteRegister, 1, &failure), c.confirmed)
        << failure.words;
    // Bound against a hang, far above the time allowed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    if (!c.confirmed) {
        EXPECT_EQ(failure.problem, ModbusProblem::NoAnswer);
        EXPECT_EQ(failure.code, ETIMEDOUT);
    }
    EXPECT_TRUE(m_slave.waitForRequests(2, 2s)) << "the request and its repeat";
}

INSTANTIATE_TEST_SUITE_P(LibmodbusChannel, LibmodbusChannelLateDevice,
                         testing::Values(LateDevice{"DuringTheRepeat", 150ms, true},
                                         LateDevice{"AtTheEndOfTheTimeAllowed", 200ms, false}),
                         [](const testing::TestParamInfo<LateDevice> &info) {
                             return std::string(info.param.name);
                         });

TEST(LibmodbusOpener, MissingPortGivesNullAndTheReason)
{
    PortFailure failure;
    EXPECT_EQ(LibmodbusOpener().open("/dev/no-such-serial-port", &failure), nullptr);
    EXPECT_EQ(failure.problem, PortProblem::Refused);
    EXPECT_EQ(failure.code, ENOENT);
    EXPECT_THAT(failure.words, HasSubstr("No such file"));
}

} // namespace
