#pragma once

#include "fakes.h"
#include "modbus_channel.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Shared record of what the fake Modbus channels saw, so a test can look
// after the program has dropped a channel.
struct ModbusLog {
    struct Write {
        std::string port;
        std::uint16_t address;
        std::vector<std::uint16_t> values;
        std::size_t pausesBefore; // the clock's pauses by then, when the log has a clock
    };
    std::vector<Write> writes;
    int opens = 0;
    int closes = 0;
    bool failOpen = false;
    // Every write fails and none is recorded, as on a port that is gone.
    bool failWrites = false;
    // The write with this index is recorded and then fails, as a request that
    // went out and got no answer.
    int failAt = -1;
    // Set, each write notes its pauses, so the order of writes and waits shows.
    const FakeClock *clock = nullptr;
};

class FakeModbusChannel : public ModbusChannel {
public:
    explicit FakeModbusChannel(std::shared_ptr<ModbusLog> log, std::string port = {})
        : m_log(std::move(log)), m_port(std::move(port))
    {
    }
    bool writeRegister(std::uint16_t address, std::uint16_t value, ModbusFailure *failure) override
    {
        return record(address, {value}, failure);
    }
    bool writeRegisters(std::uint16_t address, const std::vector<std::uint16_t> &values,
                        ModbusFailure *failure) override
    {
        return record(address, values, failure);
    }
    void close() override
    {
        if (m_open)
            ++m_log->closes;
        m_open = false;
    }

private:
    bool record(std::uint16_t address, std::vector<std::uint16_t> values, ModbusFailure *failure)
    {
        if (!m_open || m_log->failWrites)
            return timedOut(failure);
        const std::size_t pauses = m_log->clock != nullptr ? m_log->clock->pauses.size() : 0;
        m_log->writes.push_back({m_port, address, std::move(values), pauses});
        if (static_cast<int>(m_log->writes.size()) - 1 == m_log->failAt)
            return timedOut(failure);
        return true;
    }
    static bool timedOut(ModbusFailure *failure)
    {
        if (failure != nullptr)
            *failure = {ModbusProblem::NoAnswer, ETIMEDOUT, "Connection timed out"};
        return false;
    }
    std::shared_ptr<ModbusLog> m_log;
    std::string m_port;
    bool m_open = true;
};

class FakeModbusOpener : public ModbusOpener {
public:
    std::unique_ptr<ModbusChannel> open(const std::string &port, PortFailure *failure) override
    {
        ++log->opens;
        if (log->failOpen) {
            if (failure != nullptr)
                *failure = {PortProblem::Refused, ENOENT, "No such file or directory"};
            return nullptr;
        }
        return std::make_unique<FakeModbusChannel>(log, port);
    }
    std::shared_ptr<ModbusLog> log = std::make_shared<ModbusLog>();
};
