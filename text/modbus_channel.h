#pragma once

#include "port_lock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Why a Modbus request failed, without words: each front end says it in its
// own (the window in Portuguese, displayctl in the user's language).
enum class ModbusProblem {
    NoAnswer,      // no answer in the time allowed
    Refused,       // the device answered with a Modbus exception
    BadAnswer,     // the answer came corrupted, or from another slave
    PortError,     // the port itself failed
    ChannelClosed, // the channel was closed before the request
};
inline constexpr int kModbusProblems = int(ModbusProblem::ChannelClosed) + 1;

struct ModbusFailure {
    ModbusProblem problem = ModbusProblem::PortError;
    // libmodbus's error code (an errno value, or one of its own) and its own
    // words for it, as it gave them; 0 and none for a closed channel.
    int code = 0;
    std::string words;
};

// The Modbus RTU master on the serial port, talking to slave 1.
class ModbusChannel {
public:
    virtual ~ModbusChannel() = default;
    // False when the request got no answer, an exception or a garbled answer;
    // *failure then says why.
    virtual bool writeRegister(std::uint16_t address, std::uint16_t value,
                               ModbusFailure *failure) = 0;
    virtual bool writeRegisters(std::uint16_t address, const std::vector<std::uint16_t> &values,
                                ModbusFailure *failure) = 0;
    // Closing a closed channel does nothing.
    virtual void close() = 0;
};

class ModbusOpener {
public:
    virtual ~ModbusOpener() = default;
    // Null when the port can't be opened; *failure then says why.
    virtual std::unique_ptr<ModbusChannel> open(const std::string &port, PortFailure *failure) = 0;
};
