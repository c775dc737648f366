#include "text_send.h"

#include "fakes.h"
#include "protocol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

namespace {

// Records each write with the number of pauses the clock had seen by then,
// so the order of writes and waits can be checked.
class FakeModbusChannel : public ModbusChannel {
public:
    struct Write {
        std::uint16_t address;
        std::vector<std::uint16_t> values;
        std::size_t pausesBefore;
    };

    explicit FakeModbusChannel(const FakeClock &clock) : m_clock(clock) {}

    bool writeRegister(std::uint16_t address, std::uint16_t value, std::string *error) override
    {
        return record(address, {value}, error);
    }
    bool writeRegisters(std::uint16_t address, const std::vector<std::uint16_t> &values,
                        std::string *error) override
    {
        return record(address, values, error);
    }
    void close() override {}

    std::vector<Write> writes;
    int failAt = -1; // index of the write that fails

private:
    bool record(std::uint16_t address, const std::vector<std::uint16_t> &values, std::string *error)
    {
        writes.push_back({address, values, m_clock.pauses.size()});
        if (static_cast<int>(writes.size()) - 1 == failAt) {
            *error = "sem resposta (Connection timed out)";
            return false;
        }
        return true;
    }

    const FakeClock &m_clock;
};

TextRegisters distinctRegisters()
{
    TextRegisters registers{};
    for (std::size_t k = 0; k < registers.size(); ++k)
        registers[k] = static_cast<std::uint16_t>(0x0101 * (k + 1));
    return registers;
}

TEST(SendTextRegisters, WritesValueThenBlockBetweenTheWaits)
{
    FakeClock clock;
    FakeModbusChannel channel(clock);
    const TextRegisters registers = distinctRegisters();
    std::string message = "untouched";

    ASSERT_TRUE(sendTextRegisters(channel, registers, clock, &message));

    const std::vector<std::chrono::microseconds> waits = {1s, 300ms, 400ms};
    EXPECT_EQ(clock.pauses, waits);
    ASSERT_EQ(channel.writes.size(), 2u);
    EXPECT_EQ(channel.writes[0].address, protocol::kTextWriteRegister);
    EXPECT_EQ(channel.writes[0].values, std::vector<std::uint16_t>{protocol::kTextWriteValue});
    EXPECT_EQ(channel.writes[0].pausesBefore, 1u);
    EXPECT_EQ(channel.writes[1].address, protocol::kTextBlockRegister);
    EXPECT_EQ(channel.writes[1].values,
              std::vector<std::uint16_t>(registers.begin(), registers.end()));
    EXPECT_EQ(channel.writes[1].pausesBefore, 2u);
    EXPECT_EQ(message, "untouched");
}

struct Failure {
    const char *name;
    int failAt;
    std::size_t writes;
    std::size_t pauses;
    const char *names;    // the failed write, as the message must name it
    const char *notNamed; // the other write
};

void PrintTo(const Failure &c, std::ostream *os)
{
    *os << c.name;
}

class SendTextRegistersFailure : public testing::TestWithParam<Failure> {};

TEST_P(SendTextRegistersFailure, StopsAndNamesTheWrite)
{
    const Failure &c = GetParam();
    FakeClock clock;
    FakeModbusChannel channel(clock);
    channel.failAt = c.failAt;
    std::string message;

    EXPECT_FALSE(sendTextRegisters(channel, distinctRegisters(), clock, &message));

    EXPECT_EQ(channel.writes.size(), c.writes);
    EXPECT_EQ(clock.pauses.size(), c.pauses);
    EXPECT_THAT(message, HasSubstr(c.names));
    EXPECT_THAT(message, Not(HasSubstr(c.notNamed)));
    EXPECT_THAT(message, HasSubstr("Connection timed out"));
}

INSTANTIATE_TEST_SUITE_P(
    SendTextRegisters, SendTextRegistersFailure,
    testing::Values(Failure{"TextWriteValue", 0, 1, 1, "registrador 12901", "16000"},
                    Failure{"Block", 1, 2, 2, "registradores 16000 a 16031", "12901"}),
    [](const testing::TestParamInfo<Failure> &info) { return std::string(info.param.name); });

} // namespace
