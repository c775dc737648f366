#include "libmodbus_channel.h"

#include "crc16.h"
#include "modbus_request.h"
#include "port_list.h"
#include "protocol.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

// Modbus Application Protocol V1.1b3, 7: an exception answer sets the top bit
// of the function code and carries one exception code.
constexpr std::uint8_t kExceptionFlag = 0x80;
// Both write answers echo the first four data bytes of the request.
constexpr std::size_t kWriteAnswerBytes = 8;
constexpr std::size_t kExceptionAnswerBytes = 5;

// The one place where libmodbus's error codes become text.
std::string libmodbusText(int code)
{
    return modbus_strerror(code);
}

ModbusFailure requestFailure(int code)
{
    ModbusProblem problem = ModbusProblem::PortError;
    if (code == ETIMEDOUT)
        problem = ModbusProblem::NoAnswer;
    else if (code >= EMBXILFUN && code <= EMBXGTAR)
        problem = ModbusProblem::Refused;
    else if (code == EMBBADCRC || code == EMBBADDATA || code == EMBBADEXC || code == EMBUNKEXC ||
             code == EMBBADSLAVE)
        problem = ModbusProblem::BadAnswer;
    return {problem, code, libmodbusText(code)};
}

// A refusal of the port in libmodbus's words, or busy for a port taken meanwhile.
PortFailure portFailure(int code)
{
    if (isBusyError(code))
        return {PortProblem::Busy, 0, {}};
    return {PortProblem::Refused, code, libmodbusText(code)};
}

// The length of the answer that libmodbus read, from its function code:
// libmodbus keeps the bytes but not their count when it refuses a frame.
std::size_t answerLength(const std::uint8_t *answer)
{
    return (answer[1] & kExceptionFlag) != 0 ? kExceptionAnswerBytes : kWriteAnswerBytes;
}

// As libmodbus's own write calls check it: slave and function echoed, an
// exception turned into its code, the echoed address and value or count equal.
int confirmation(const std::vector<std::uint8_t> &request, const std::uint8_t *answer,
                 std::size_t length)
{
    if (length < kExceptionAnswerBytes || answer[0] != request[0])
        return EMBBADSLAVE;
    if (answer[1] == (request[1] | kExceptionFlag)) {
        const int exception = answer[2];
        return exception > 0 && exception < MODBUS_EXCEPTION_MAX ? MODBUS_ENOBASE + exception
                                                                 : EMBBADEXC;
    }
    if (answer[1] != request[1] || length != kWriteAnswerBytes)
        return EMBBADDATA;
    for (std::size_t i = 2; i < 6; ++i) {
        if (answer[i] != request[i])
            return EMBBADDATA;
    }
    return 0;
}

} // namespace

LibmodbusChannel::LibmodbusChannel(modbus_t *context, ModbusSettings settings, LineTrace *trace,
                                   PortLock lock)
    : m_context(context), m_settings(settings), m_trace(trace), m_lock(std::move(lock))
{
}

LibmodbusChannel::~LibmodbusChannel()
{
    close();
}

bool LibmodbusChannel::writeRegister(std::uint16_t address, std::uint16_t value,
                                     ModbusFailure *failure)
{
    return exchange(writeSingleRegisterRequest(address, value), failure);
}

bool LibmodbusChannel::writeRegisters(std::uint16_t address,
                                      const std::vector<std::uint16_t> &values,
                                      ModbusFailure *failure)
{
    return exchange(writeMultipleRegistersRequest(address, values), failure);
}

void LibmodbusChannel::close()
{
    if (m_context != nullptr) {
        if (const int fd = modbus_get_socket(m_context); fd >= 0)
            leaveExclusiveMode(fd);
        modbus_close(m_context);
        modbus_free(m_context);
        m_context = nullptr;
    }
    // After the port: the lock is released when nothing of ours holds the line.
    m_lock.release();
}

bool LibmodbusChannel::exchange(const std::vector<std::uint8_t> &request, ModbusFailure *failure)
{
    if (m_context == nullptr) {
        if (failure != nullptr)
            *failure = {ModbusProblem::ChannelClosed, 0, {}};
        return false;
    }
    std::optional<TimePoint> deadline;
    int code = 0;
    for (int attempt = 0; attempt <= m_settings.repeats; ++attempt) {
        code = sendOnce(request, &deadline);
        if (code != ETIMEDOUT)
            break;
    }
    // Sent, answered or not: its answer may still come while a later request waits.
    if (deadline)
        remember(request);
    if (code == 0)
        return true;
    if (failure != nullptr)
        *failure = requestFailure(code);
    return false;
}

int LibmodbusChannel::sendOnce(const std::vector<std::uint8_t> &request,
                               std::optional<TimePoint> *deadline)
{
    // Whatever waits on the line now (the device's echo of a command sent
    // on the raw channel, a late answer) would pass for this request's
    // answer. Only before the request: on Linux this also drops unsent output.
    modbus_flush(m_context);
    const TimePoint sentAt = std::chrono::steady_clock::now();
    if (modbus_send_raw_request(m_context, request.data(), static_cast<int>(request.size())) == -1)
        return errno;
    if (m_trace != nullptr) {
        std::vector<std::uint8_t> frame = request;
        appendModbusCrc(frame);
        m_trace->frameSent(frame.data(), frame.size());
    }
    if (m_settings.matchAnswers) {
        if (!*deadline)
            *deadline = sentAt + (m_settings.repeats + 1) * m_settings.responseTimeout;
        return matchingAnswer(request, std::min(sentAt + m_settings.responseTimeout, **deadline),
                              **deadline);
    }
    std::uint8_t answer[MODBUS_RTU_MAX_ADU_LENGTH] = {};
    std::size_t size = 0;
    if (const int code = receiveFrame(answer, &size); code != 0)
        return code;
    return confirmation(request, answer, size);
}

int LibmodbusChannel::matchingAnswer(const std::vector<std::uint8_t> &request, TimePoint until,
                                     TimePoint deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            if (m_trace != nullptr)
                m_trace->noAnswer(libmodbusText(ETIMEDOUT));
            return ETIMEDOUT;
        }
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        if (modbus_set_response_timeout(m_context, static_cast<std::uint32_t>(seconds.count()),
                                        static_cast<std::uint32_t>((left - seconds).count())) == -1)
            return errno;
        std::uint8_t answer[MODBUS_RTU_MAX_ADU_LENGTH] = {};
        std::size_t size = 0;
        if (const int code = receiveFrame(answer, &size); code != 0)
            return code;
        // The device's late answer can't come before the time allowed ends,
        // however late this process wakes to read it.
        if (std::chrono::steady_clock::now() > deadline) {
            if (m_trace != nullptr)
                m_trace->noAnswer(libmodbusText(ETIMEDOUT));
            return ETIMEDOUT;
        }
        const int code = confirmation(request, answer, size);
        if (code == 0 || !answersEarlierRequest(request, answer, size))
            return code;
    }
}

int LibmodbusChannel::receiveFrame(std::uint8_t *answer, std::size_t *size)
{
    const int length = modbus_receive_confirmation(m_context, answer);
    if (length == -1) {
        const int code = errno;
        if (m_trace != nullptr) {
            // A frame that came whole but failed its CRC is still worth seeing.
            if (code == EMBBADCRC)
                m_trace->frameReceived(answer, answerLength(answer));
            else
                m_trace->noAnswer(libmodbusText(code));
        }
        return code;
    }
    // 0: libmodbus dropped an answer from another slave.
    *size = length > 0 ? static_cast<std::size_t>(length) : answerLength(answer);
    if (m_trace != nullptr)
        m_trace->frameReceived(answer, *size);
    if (length == 0) {
        *size = 0;
        return EMBBADSLAVE;
    }
    return 0;
}

bool LibmodbusChannel::answersEarlierRequest(const std::vector<std::uint8_t> &request,
                                             const std::uint8_t *answer, std::size_t size) const
{
    const bool exception = size == kExceptionAnswerBytes && (answer[1] & kExceptionFlag) != 0;
    if (size != kWriteAnswerBytes && !exception)
        return false;
    // An exception names only the function; one to the function in hand is
    // this request's refusal.
    if (exception && (answer[1] & ~kExceptionFlag) == request[1])
        return false;
    for (const std::vector<std::uint8_t> &sent : m_sent) {
        if (sent[0] != answer[0])
            continue;
        if (exception ? sent[1] == (answer[1] & ~kExceptionFlag)
                      : std::equal(sent.begin(), sent.end(), answer))
            return true;
    }
    return false;
}

void LibmodbusChannel::remember(const std::vector<std::uint8_t> &request)
{
    // Two distinct requests make a text send; a few more cover any use.
    constexpr std::size_t kRemembered = 8;
    const std::vector<std::uint8_t> echoed(request.begin(),
                                           request.begin() + kWriteAnswerBytes - 2);
    std::erase(m_sent, echoed);
    if (m_sent.size() == kRemembered)
        m_sent.erase(m_sent.begin());
    m_sent.push_back(echoed);
}

LibmodbusOpener::LibmodbusOpener(ModbusSettings settings, LineTrace *trace)
    : m_settings(settings), m_trace(trace)
{
}

std::unique_ptr<ModbusChannel> LibmodbusOpener::open(const std::string &port, PortFailure *failure)
{
    const std::string path = portDevicePath(currentPlatform(), port);
    PortLock lock;
    if (!lock.take(path, failure))
        return nullptr;
    // 8 data bits and 1 stop bit, as the raw channel, since both talk to the same device.
    modbus_t *context = modbus_new_rtu(path.c_str(), protocol::kBaudRate, 'N', 8, 1);
    if (context == nullptr) {
        const int code = errno;
        if (failure != nullptr)
            *failure = {PortProblem::Refused, code, libmodbusText(code)};
        return nullptr;
    }
    auto channel =
        std::make_unique<LibmodbusChannel>(context, m_settings, m_trace, std::move(lock));
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(m_settings.responseTimeout);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(micros);
    // A byte timeout of zero makes the response timeout cover the whole answer.
    if (modbus_set_slave(context, protocol::kSlaveAddress) == -1 ||
        modbus_set_response_timeout(context, static_cast<std::uint32_t>(seconds.count()),
                                    static_cast<std::uint32_t>((micros - seconds).count())) == -1 ||
        modbus_set_byte_timeout(context, 0, 0) == -1 || modbus_connect(context) == -1) {
        const int code = errno;
        if (failure != nullptr)
            *failure = portFailure(code);
        return nullptr;
    }
    // libmodbus opens the port as any program would; exclusive mode is ours to set.
    if (const int code = enterExclusiveMode(modbus_get_socket(context)); code != 0) {
        if (failure != nullptr)
            *failure = {PortProblem::Refused, code, libmodbusText(code)};
        return nullptr;
    }
    return channel;
}
