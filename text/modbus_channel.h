#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The Modbus RTU master on the serial port, talking to slave 1.
class ModbusChannel {
public:
    virtual ~ModbusChannel() = default;
    // False when the request got no answer, an exception or a garbled answer;
    // *error then says why, in a few words.
    virtual bool writeRegister(std::uint16_t address, std::uint16_t value, std::string *error) = 0;
    virtual bool writeRegisters(std::uint16_t address, const std::vector<std::uint16_t> &values,
                                std::string *error) = 0;
    // Closing a closed channel does nothing.
    virtual void close() = 0;
};

class ModbusOpener {
public:
    virtual ~ModbusOpener() = default;
    // Null when the port can't be opened; *error then says why.
    virtual std::unique_ptr<ModbusChannel> open(const std::string &port, std::string *error) = 0;
};
