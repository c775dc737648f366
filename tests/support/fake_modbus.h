#pragma once

#include "modbus_channel.h"

#include <memory>
#include <string>
#include <vector>

struct ModbusLog {
    struct Write {
        std::string port;
        std::uint16_t address;
        std::vector<std::uint16_t> values;
    };
    std::vector<Write> writes;
    int opens = 0;
    int closes = 0;
    bool failOpen = false;
    bool failWrites = false;
};

class FakeModbusChannel : public ModbusChannel {
public:
    FakeModbusChannel(std::shared_ptr<ModbusLog> log, std::string port)
        : m_log(std::move(log)), m_port(std::move(port))
    {
    }
    bool writeRegister(std::uint16_t address, std::uint16_t value, std::string *error) override
    {
        return record(address, {value}, error);
    }
    bool writeRegisters(std::uint16_t address, const std::vector<std::uint16_t> &values,
                        std::string *error) override
    {
        return record(address, values, error);
    }
    void close() override
    {
        if (m_open)
            ++m_log->closes;
        m_open = false;
    }

private:
    bool record(std::uint16_t address, std::vector<std::uint16_t> values, std::string *error)
    {
        if (!m_open || m_log->failWrites) {
            if (error != nullptr)
                *error = "Connection timed out";
            return false;
        }
        m_log->writes.push_back({m_port, address, std::move(values)});
        return true;
    }
    std::shared_ptr<ModbusLog> m_log;
    std::string m_port;
    bool m_open = true;
};

class FakeModbusOpener : public ModbusOpener {
public:
    std::unique_ptr<ModbusChannel> open(const std::string &port, std::string *error) override
    {
        ++log->opens;
        if (log->failOpen) {
            if (error != nullptr)
                *error = "No such file or directory";
            return nullptr;
        }
        return std::make_unique<FakeModbusChannel>(log, port);
    }
    std::shared_ptr<ModbusLog> log = std::make_shared<ModbusLog>();
};
