#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _modbus modbus_t;
typedef struct _modbus_mapping_t modbus_mapping_t;

// Answers requests as slave 1 through libmodbus's server side. The framing
// is not libmodbus's to do, since picture bytes share the line; requests are
// handed over whole and the answer is written to the given descriptor.
class ModbusResponder {
public:
    // device names the line in libmodbus's context; fd is where answers go.
    ModbusResponder(const std::string &device, int fd);
    ~ModbusResponder();
    ModbusResponder(const ModbusResponder &) = delete;
    ModbusResponder &operator=(const ModbusResponder &) = delete;

    bool ready() const { return m_ctx != nullptr && m_mapping != nullptr; }
    const std::string &error() const { return m_error; }

    // Writes the answer of one whole request (CRC included). False with
    // error() set when it could not be written.
    bool reply(const std::vector<std::uint8_t> &request);

private:
    modbus_t *m_ctx = nullptr;
    modbus_mapping_t *m_mapping = nullptr;
    std::string m_error;
};
