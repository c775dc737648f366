/*
 * Sends the text block over an open Modbus channel as two writes in fixed order, pausing on the
 * caller's clock before, between and after them. A failed write ends the sequence at once, so the
 * remaining writes and pauses are skipped.
 */
#include "text_send.h"

#include "protocol.h"

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The device needs these settling times around the two writes.
constexpr std::chrono::microseconds kBeforeTextWrite = 1s;
constexpr std::chrono::microseconds kBetweenWrites = 300ms;
constexpr std::chrono::microseconds kAfterBlock = 400ms;

} // namespace

std::optional<TextWriteFailure> sendTextRegisters(ModbusChannel &channel,
                                                  const TextRegisters &registers, Clock &clock)
{
    // Shared by both writes, and copied into the result only when one fails.
    ModbusFailure why;
    clock.pause(kBeforeTextWrite);
    if (!channel.writeRegister(protocol::kTextWriteRegister, protocol::kTextWriteValue, &why))
        return TextWriteFailure{protocol::kTextWriteRegister, 1, why};
    clock.pause(kBetweenWrites);
    // The channel takes a vector, so the fixed-size array is copied.
    const std::vector<std::uint16_t> block(registers.begin(), registers.end());
    if (!channel.writeRegisters(protocol::kTextBlockRegister, block, &why))
        return TextWriteFailure{protocol::kTextBlockRegister, block.size(), why};
    clock.pause(kAfterBlock);
    return std::nullopt;
}
