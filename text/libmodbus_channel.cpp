#include "libmodbus_channel.h"

#include "protocol.h"
#include "text_messages.h"

#include <cerrno>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// Long enough for the device to answer 32 registers at 115200 baud.
constexpr std::chrono::microseconds kResponseTimeout = 300ms;
// Both writes are idempotent, so an unanswered one may go out once more.
constexpr int kAttempts = 2;

// The one place where libmodbus's error codes become text.
std::string libmodbusText(int code)
{
    return modbus_strerror(code);
}

std::string requestFailure(int code)
{
    const char *reason = messages::kModbusPortError;
    if (code == ETIMEDOUT)
        reason = messages::kModbusNoAnswer;
    else if (code >= EMBXILFUN && code <= EMBXGTAR)
        reason = messages::kModbusRefused;
    else if (code == EMBBADCRC || code == EMBBADDATA || code == EMBBADEXC || code == EMBUNKEXC ||
             code == EMBBADSLAVE)
        reason = messages::kModbusBadAnswer;
    return std::string(reason) + " (" + libmodbusText(code) + ")";
}

std::string devicePath(const std::string &port)
{
#ifdef _WIN32
    // Windows opens COM10 and up only through the device namespace.
    if (port.size() > 4 && port.compare(0, 3, "COM") == 0 &&
        port.find_first_not_of("0123456789", 3) == std::string::npos)
        return "\\\\.\\" + port;
#endif
    return port;
}

} // namespace

LibmodbusChannel::LibmodbusChannel(modbus_t *context) : m_context(context) {}

LibmodbusChannel::~LibmodbusChannel()
{
    close();
}

bool LibmodbusChannel::writeRegister(std::uint16_t address, std::uint16_t value, std::string *error)
{
    return request(
        [&](modbus_t *context) { return modbus_write_register(context, address, value); }, error);
}

bool LibmodbusChannel::writeRegisters(std::uint16_t address,
                                      const std::vector<std::uint16_t> &values, std::string *error)
{
    return request(
        [&](modbus_t *context) {
            return modbus_write_registers(context, address, static_cast<int>(values.size()),
                                          values.data());
        },
        error);
}

void LibmodbusChannel::close()
{
    if (m_context == nullptr)
        return;
    modbus_close(m_context);
    modbus_free(m_context);
    m_context = nullptr;
}

bool LibmodbusChannel::request(const std::function<int(modbus_t *)> &send, std::string *error)
{
    if (m_context == nullptr) {
        if (error != nullptr)
            *error = messages::kModbusChannelClosed;
        return false;
    }
    int code = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Whatever waits on the line now (the device's echo of a command sent
        // on the raw channel, a late answer) would pass for this request's
        // answer. Only before the request: on Linux this also drops unsent output.
        modbus_flush(m_context);
        if (send(m_context) != -1)
            return true;
        code = errno;
        if (code != ETIMEDOUT)
            break;
    }
    if (error != nullptr)
        *error = requestFailure(code);
    return false;
}

std::unique_ptr<ModbusChannel> LibmodbusOpener::open(const std::string &port, std::string *error)
{
    // 8 data bits and 1 stop bit, as the raw channel, since both talk to the same device.
    modbus_t *context = modbus_new_rtu(devicePath(port).c_str(), protocol::kBaudRate, 'N', 8, 1);
    if (context == nullptr) {
        if (error != nullptr)
            *error = libmodbusText(errno);
        return nullptr;
    }
    auto channel = std::make_unique<LibmodbusChannel>(context);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kResponseTimeout);
    const auto micros = kResponseTimeout - seconds;
    // A byte timeout of zero makes the response timeout cover the whole answer.
    if (modbus_set_slave(context, protocol::kSlaveAddress) == -1 ||
        modbus_set_response_timeout(context, static_cast<std::uint32_t>(seconds.count()),
                                    static_cast<std::uint32_t>(micros.count())) == -1 ||
        modbus_set_byte_timeout(context, 0, 0) == -1 || modbus_connect(context) == -1) {
        if (error != nullptr)
            *error = libmodbusText(errno);
        return nullptr;
    }
    return channel;
}
