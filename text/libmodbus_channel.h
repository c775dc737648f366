#pragma once

#include "line_trace.h"
#include "modbus_channel.h"
#include "port_lock.h"

#include <chrono>
#include <cstdint>
#include <modbus.h>
#include <vector>

// How long to wait for an answer, and how often an unanswered request goes
// out again. Both writes are idempotent, so repeating one is harmless.
struct ModbusSettings {
    // Long enough for the device to answer 32 registers at 115200 baud.
    std::chrono::milliseconds responseTimeout{300};
    int repeats = 1;
};

// The Modbus channel on libmodbus: RTU at the raw channel's line settings,
// slave 1, the response timeout for the whole answer. Owns its context and,
// when opened by LibmodbusOpener, the port's lock and exclusive mode.
class LibmodbusChannel : public ModbusChannel {
public:
    // Takes over a connected context and the lock taken for its port. trace
    // may be null; it must outlive the channel.
    LibmodbusChannel(modbus_t *context, int repeats, LineTrace *trace, PortLock lock = PortLock());
    ~LibmodbusChannel() override;
    LibmodbusChannel(const LibmodbusChannel &) = delete;
    LibmodbusChannel &operator=(const LibmodbusChannel &) = delete;

    bool writeRegister(std::uint16_t address, std::uint16_t value, std::string *error) override;
    bool writeRegisters(std::uint16_t address, const std::vector<std::uint16_t> &values,
                        std::string *error) override;
    void close() override;

private:
    // request: slave, function and data, without the CRC that libmodbus adds.
    bool exchange(const std::vector<std::uint8_t> &request, std::string *error);
    // 0 when the answer confirms the request, else a libmodbus error code.
    int sendOnce(const std::vector<std::uint8_t> &request);

    modbus_t *m_context;
    int m_repeats;
    LineTrace *m_trace;
    PortLock m_lock;
};

class LibmodbusOpener : public ModbusOpener {
public:
    explicit LibmodbusOpener(ModbusSettings settings = {}, LineTrace *trace = nullptr);
    // A port that another holder has fails with messages::kPortBusy, before
    // libmodbus sets up a line that is not ours.
    std::unique_ptr<ModbusChannel> open(const std::string &port, std::string *error) override;

private:
    ModbusSettings m_settings;
    LineTrace *m_trace;
};
