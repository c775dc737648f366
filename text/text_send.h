#pragma once

#include "clock.h"
#include "modbus_channel.h"
#include "register_block.h"

#include <string>

// The two writes of a text send with their waits: 1 s, the text-write value
// to 12901, 0.3 s, the 32 registers from 16000, 0.4 s. Stops at the first
// failed write; *message is then the operator's message naming that write.
bool sendTextRegisters(ModbusChannel &channel, const TextRegisters &registers, Clock &clock,
                       std::string *message);
