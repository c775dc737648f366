#pragma once

#include "modbus_channel.h"

#include <functional>
#include <modbus.h>

// The Modbus channel on libmodbus: RTU at the raw channel's line settings,
// slave 1, 0.3 s for the whole answer. Owns its context.
class LibmodbusChannel : public ModbusChannel {
public:
    // Takes over a connected context.
    explicit LibmodbusChannel(modbus_t *context);
    ~LibmodbusChannel() override;
    LibmodbusChannel(const LibmodbusChannel &) = delete;
    LibmodbusChannel &operator=(const LibmodbusChannel &) = delete;

    bool writeRegister(std::uint16_t address, std::uint16_t value, std::string *error) override;
    bool writeRegisters(std::uint16_t address, const std::vector<std::uint16_t> &values,
                        std::string *error) override;
    void close() override;

private:
    bool request(const std::function<int(modbus_t *)> &send, std::string *error);

    modbus_t *m_context;
};

class LibmodbusOpener : public ModbusOpener {
public:
    std::unique_ptr<ModbusChannel> open(const std::string &port, std::string *error) override;
};
