#include "modbus_responder.h"

#include "protocol.h"

#include <modbus.h>

#include <cerrno>

ModbusResponder::ModbusResponder(const std::string &device, int fd)
{
    m_ctx = modbus_new_rtu(device.c_str(), protocol::kBaudRate, 'N', 8, 1);
    if (m_ctx == nullptr) {
        m_error = modbus_strerror(errno);
        return;
    }
    // The line is already open and set up; libmodbus only writes to it.
    modbus_set_socket(m_ctx, fd);
    modbus_set_slave(m_ctx, protocol::kSlaveAddress);
    // Every holding register, so that any write gets a normal answer.
    m_mapping = modbus_mapping_new_start_address(
        0, 0, 0, 0, 0, static_cast<unsigned>(protocol::kRegisterSpace), 0, 0);
    if (m_mapping == nullptr)
        m_error = modbus_strerror(errno);
}

ModbusResponder::~ModbusResponder()
{
    if (m_mapping != nullptr)
        modbus_mapping_free(m_mapping);
    if (m_ctx != nullptr)
        modbus_free(m_ctx); // not modbus_close: the descriptor is not libmodbus's
}

bool ModbusResponder::reply(const std::vector<std::uint8_t> &request)
{
    if (!ready())
        return false;
    const int sent =
        modbus_reply(m_ctx, request.data(), static_cast<int>(request.size()), m_mapping);
    if (sent < 0) {
        m_error = modbus_strerror(errno);
        return false;
    }
    return true;
}
