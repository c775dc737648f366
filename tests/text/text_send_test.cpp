#include "text_send.h"

#include "fake_modbus.h"
#include "protocol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

namespace {

// A device behind a fake Modbus channel whose writes note the clock's
// pauses before them, so the order of writes and waits can be checked.
struct FakeDevice {
    FakeDevice() { log->clock = &clock; }
    FakeClock clock;
    std::shared_ptr<ModbusLog> log = std::make_shared<ModbusLog>();
    FakeModbusChannel channel{log};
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
    FakeDevice device;
    const TextRegisters registers = distinctRegisters();
    std::string message = "untouched";

    ASSERT_TRUE(sendTextRegisters(device.channel, registers, device.clock, &message));

    const std::vector<std::chrono::microseconds> waits = {1s, 300ms, 400ms};
    EXPECT_EQ(device.clock.pauses, waits);
    ASSERT_EQ(device.log->writes.size(), 2u);
    EXPECT_EQ(device.log->writes[0].address, protocol::kTextWriteRegister);
    EXPECT_EQ(device.log->writes[0].values, std::vector<std::uint16_t>{protocol::kTextWriteValue});
    EXPECT_EQ(device.log->writes[0].pausesBefore, 1u);
    EXPECT_EQ(device.log->writes[1].address, protocol::kTextBlockRegister);
    EXPECT_EQ(device.log->writes[1].values,
              std::vector<std::uint16_t>(registers.begin(), registers.end()));
    EXPECT_EQ(device.log->writes[1].pausesBefore, 2u);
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
    FakeDevice device;
    device.log->failAt = c.failAt;
    std::string message;

    EXPECT_FALSE(sendTextRegisters(device.channel, distinctRegisters(), device.clock, &message));

    EXPECT_EQ(device.log->writes.size(), c.writes);
    EXPECT_EQ(device.clock.pauses.size(), c.pauses);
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
