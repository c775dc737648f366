/*
 * Runs sendTextRegisters against a fake channel and a fake clock, and checks the exact writes and
 * waits, both when all goes well and when either write fails. The channel's log and the clock's
 * list of pauses are compared together, as neither alone shows where a wait falls between the
 * writes.
 */
#include "text_send.h"

#include "fake_modbus.h"
#include "protocol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A device behind a fake Modbus channel whose writes note the clock's
// pauses before them, so the order of writes and waits can be checked.
struct FakeDevice {
    // The log keeps a pointer to this object's own clock, so a copied FakeDevice would still log
    // against the first one's clock.
    FakeDevice() { log->clock = &clock; }
    FakeClock clock;
    std::shared_ptr<ModbusLog> log = std::make_shared<ModbusLog>();
    // Stays below log: members are initialised in the order of declaration, and this one takes the
    // log.
    FakeModbusChannel channel{log};
};

TextRegisters distinctRegisters()
{
    TextRegisters registers{};
    // Gives 0x0101, 0x0202 and so on up to 0x2020 for register 32, so a swapped or shifted
    // register can't go unnoticed.
    for (std::size_t k = 0; k < registers.size(); ++k)
        registers[k] = static_cast<std::uint16_t>(0x0101 * (k + 1));
    return registers;
}

TEST(SendTextRegisters, WritesValueThenBlockBetweenTheWaits)
{
    FakeDevice device;
    const TextRegisters registers = distinctRegisters();
    const auto failure = sendTextRegisters(device.channel, registers, device.clock);

    ASSERT_FALSE(failure) << failure->firstRegister;

    // One wait before the first write, one between the two writes and one after the block.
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
}

struct Failure {
    const char *name;
    // Index of the write that fails, counted from 0.
    int failAt;
    std::size_t writes;
    std::size_t pauses;
    std::uint16_t firstRegister; // the failed write
    std::size_t count;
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

    const auto failure = sendTextRegisters(device.channel, distinctRegisters(), device.clock);

    EXPECT_EQ(device.log->writes.size(), c.writes);
    EXPECT_EQ(device.clock.pauses.size(), c.pauses);
    // An ASSERT, because the lines below dereference failure.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->firstRegister, c.firstRegister);
    EXPECT_EQ(failure->count, c.count);
    EXPECT_EQ(failure->why.problem, ModbusProblem::NoAnswer);
    EXPECT_EQ(failure->why.code, ETIMEDOUT);
    EXPECT_EQ(failure->why.words, "Connection timed out");
}

// The failed write is itself logged, and no wait follows it: failing write 0 leaves one write and
// one pause, failing write 1 leaves two of each, without the third wait.
INSTANTIATE_TEST_SUITE_P(SendTextRegisters, SendTextRegistersFailure,
                         testing::Values(Failure{"TextWriteValue", 0, 1, 1, 12901, 1},
                                         Failure{"Block", 1, 2, 2, 16000, 32}),
                         [](const testing::TestParamInfo<Failure> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
