#pragma once

#include "clock.h"
#include "modbus_channel.h"
#include "register_block.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// The write of a text send that failed: its first register, how many
// registers it wrote (1 for the text-write value), and why.
struct TextWriteFailure {
    std::uint16_t firstRegister = 0;
    std::size_t count = 0;
    ModbusFailure why;
};

// The two writes of a text send with their waits: 1 s, the text-write value
// to 12901, 0.3 s, the 32 registers from 16000, 0.4 s. Stops at the first
// failed write and gives it back; nothing when both were confirmed.
std::optional<TextWriteFailure> sendTextRegisters(ModbusChannel &channel,
                                                  const TextRegisters &registers, Clock &clock);
