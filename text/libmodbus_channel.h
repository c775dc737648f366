#pragma once

#include "line_trace.h"
#include "modbus_channel.h"
#include "port_lock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <modbus.h>
#include <optional>
#include <vector>

// How long to wait for an answer, and how often an unanswered request goes
// out again. Both writes are idempotent, so repeating one is harmless.
struct ModbusSettings {
    // Long enough for the device to answer 32 registers at 115200 baud.
    std::chrono::milliseconds responseTimeout{300};
    int repeats = 1;
    // Take only an answer to the request in hand: a late answer to an earlier
    // request of this channel is set aside and the wait goes on, and all
    // attempts of a request share one time allowed, (repeats + 1) response
    // timeouts from its first sending; an answer read after that counts as
    // none. Off, the first answer is taken whatever it answers.
    bool matchAnswers = true;
};

// The Modbus channel on libmodbus: RTU at the raw channel's line settings,
// slave 1, the response timeout for the whole answer. Owns its context and,
// when opened by LibmodbusOpener, the port's lock and exclusive mode.
class LibmodbusChannel : public ModbusChannel {
public:
    // Takes over a connected context and the lock taken for its port. trace
    // may be null; it must outlive the channel.
    LibmodbusChannel(modbus_t *context, ModbusSettings settings, LineTrace *trace,
                     PortLock lock = PortLock());
    ~LibmodbusChannel() override;
    LibmodbusChannel(const LibmodbusChannel &) = delete;
    LibmodbusChannel &operator=(const LibmodbusChannel &) = delete;

    bool writeRegister(std::uint16_t address, std::uint16_t value, ModbusFailure *failure) override;
    bool writeRegisters(std::uint16_t address, const std::vector<std::uint16_t> &values,
                        ModbusFailure *failure) override;
    void close() override;

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    // request: slave, function and data, without the CRC that libmodbus adds.
    bool exchange(const std::vector<std::uint8_t> &request, ModbusFailure *failure);
    // 0 when the answer confirms the request, else a libmodbus error code.
    // *deadline: the end of the time allowed, set at the first sending when
    // answers are matched.
    int sendOnce(const std::vector<std::uint8_t> &request, std::optional<TimePoint> *deadline);
    // Reads answers until one is not a late answer to an earlier request,
    // within until, and none read after deadline.
    int matchingAnswer(const std::vector<std::uint8_t> &request, TimePoint until,
                       TimePoint deadline);
    // One frame, traced: 0 and its length in *size, or a libmodbus error code.
    int receiveFrame(std::uint8_t *answer, std::size_t *size);
    // A whole answer that confirms or refuses a request sent earlier on this
    // channel other than request.
    bool answersEarlierRequest(const std::vector<std::uint8_t> &request, const std::uint8_t *answer,
                               std::size_t size) const;
    void remember(const std::vector<std::uint8_t> &request);

    modbus_t *m_context;
    ModbusSettings m_settings;
    LineTrace *m_trace;
    PortLock m_lock;
    // The slave, function and first four data bytes of each distinct request
    // sent, newest last: what their answers echo.
    std::vector<std::vector<std::uint8_t>> m_sent;
};

class LibmodbusOpener : public ModbusOpener {
public:
    explicit LibmodbusOpener(ModbusSettings settings = {}, LineTrace *trace = nullptr);
    // A port that another holder has fails as busy, before libmodbus sets up
    // a line that is not ours.
    std::unique_ptr<ModbusChannel> open(const std::string &port, PortFailure *failure) override;

private:
    ModbusSettings m_settings;
    LineTrace *m_trace;
};
