#include "text_send.h"

#include "protocol.h"
#include "text_messages.h"

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The device needs these settling times around the two writes.
constexpr std::chrono::microseconds kBeforeTextWrite = 1s;
constexpr std::chrono::microseconds kBetweenWrites = 300ms;
constexpr std::chrono::microseconds kAfterBlock = 400ms;

void fail(std::uint16_t firstRegister, std::size_t count, const std::string &reason,
          std::string *message)
{
    if (message != nullptr)
        *message = messages::textWriteFailed(firstRegister, count, reason);
}

} // namespace

bool sendTextRegisters(ModbusChannel &channel, const TextRegisters &registers, Clock &clock,
                       std::string *message)
{
    std::string error;
    clock.pause(kBeforeTextWrite);
    if (!channel.writeRegister(protocol::kTextWriteRegister, protocol::kTextWriteValue, &error)) {
        fail(protocol::kTextWriteRegister, 1, error, message);
        return false;
    }
    clock.pause(kBetweenWrites);
    const std::vector<std::uint16_t> block(registers.begin(), registers.end());
    if (!channel.writeRegisters(protocol::kTextBlockRegister, block, &error)) {
        fail(protocol::kTextBlockRegister, block.size(), error, message);
        return false;
    }
    clock.pause(kAfterBlock);
    return true;
}
