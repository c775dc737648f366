/*
 * Plays the device end of a Modbus RTU line on a thread of its own, so a test can act as master
 * and then look at what arrived. serve() receives each request, records it and hands it to
 * answer(), which replies, stays silent or misbehaves according to the mode. m_mutex guards the
 * mode, the recorded requests and the registers, which the test's calls share with that thread.
 * The context and the mapping must outlive the thread, which sets the order in the constructor and
 * the destructor.
 */
#include "modbus_slave.h"

#include "crc16.h"
#include "protocol.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::uint16_t kFirstRegister =
    std::min(protocol::kTextWriteRegister,
             std::min(protocol::kTextBlockRegister, protocol::kImageModeRegister));
// The last register of the text block, hence the -1: a block of 4 starting at 10 would end at 13.
constexpr std::uint16_t kLastRegister = std::max(
    protocol::kImageModeRegister,
    static_cast<std::uint16_t>(protocol::kTextBlockRegister + protocol::kTextBlockRegisters - 1));
// How often the serving thread looks whether it should stop.
constexpr int kStopPollMs = 20;

} // namespace

ModbusSlave::ModbusSlave(const std::string &port)
{
    m_context = modbus_new_rtu(port.c_str(), protocol::kBaudRate, 'N', 8, 1);
    if (m_context == nullptr)
        throw std::runtime_error("modbus_new_rtu: " + std::string(modbus_strerror(errno)));
    // Only holding registers are mapped, the other three tables being empty. Both ends of the
    // range count, hence the +1.
    m_mapping = modbus_mapping_new_start_address(0, 0, 0, 0, kFirstRegister,
                                                 kLastRegister - kFirstRegister + 1, 0, 0);
    if (m_mapping == nullptr || modbus_set_slave(m_context, protocol::kSlaveAddress) == -1 ||
        modbus_connect(m_context) == -1) {
        // Read before the cleanup below, whose calls could change errno.
        const std::string reason = modbus_strerror(errno);
        if (m_mapping != nullptr)
            modbus_mapping_free(m_mapping);
        modbus_free(m_context);
        throw std::runtime_error("modbus slave on " + port + ": " + reason);
    }
    // Started last, because serve() uses the context at once and needs the connection open.
    m_thread = std::thread(&ModbusSlave::serve, this);
}

ModbusSlave::~ModbusSlave()
{
    // The thread must have ended before the context and the mapping it uses are freed.
    stop();
    modbus_close(m_context);
    modbus_free(m_context);
    modbus_mapping_free(m_mapping);
}

void ModbusSlave::stop()
{
    // serve() sees the flag after its current poll or request, so an answer delay in progress is
    // waited out. The joinable check allows a second call, such as the destructor's after a test's
    // own.
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
}

void ModbusSlave::setMode(Mode mode)
{
    std::lock_guard lock(m_mutex);
    m_mode = mode;
}

void ModbusSlave::setAnswerDelay(std::chrono::milliseconds delay)
{
    // Takes effect with the next request whose delay serve() has yet to read; one already sleeping
    // keeps the old value.
    m_answerDelayMs = delay.count();
}

std::vector<ModbusSlave::Request> ModbusSlave::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool ModbusSlave::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // The lock is released while waiting, so serve() can record. The count is of all requests
    // recorded so far, not of new ones, and if enough are there already it returns at once.
    return m_received.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

std::uint16_t ModbusSlave::registerValue(std::uint16_t address) const
{
    return registerValues(address, 1).front();
}

std::vector<std::uint16_t> ModbusSlave::registerValues(std::uint16_t address,
                                                       std::size_t count) const
{
    if (address < kFirstRegister || address + count - 1 > kLastRegister)
        throw std::out_of_range("register outside the slave's map");
    std::lock_guard lock(m_mutex);
    // The table's index 0 stands for kFirstRegister, so the address is shifted down by it.
    const std::uint16_t *first = m_mapping->tab_registers + (address - kFirstRegister);
    return {first, first + count};
}

void ModbusSlave::sendRaw(const std::vector<std::uint8_t> &bytes)
{
    const int fd = modbus_get_socket(m_context);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // A write may take only part of the bytes, so the next one goes on from sent; an
        // interrupted or momentarily full line is tried again.
        const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            throw std::runtime_error("write to the device end failed");
        if (n > 0)
            sent += static_cast<std::size_t>(n);
    }
}

void ModbusSlave::serve()
{
    const int fd = modbus_get_socket(m_context);
    std::uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!m_stopping) {
        pollfd p{fd, POLLIN, 0};
        // The short timeout brings the loop back to m_stopping even on a quiet line.
        if (poll(&p, 1, kStopPollMs) <= 0)
            continue;
        // 0 for a request to another slave, -1 for a broken frame: nothing to answer.
        const int length = modbus_receive(m_context, request);
        if (length <= 0)
            continue;
        // Skips the slave address. The function code comes next, then the register address, high
        // byte first: 3E 80 gives 0x3E80.
        const int offset = modbus_get_header_length(m_context);
        const Request received{
            request[offset],
            static_cast<std::uint16_t>(request[offset + 1] << 8 | request[offset + 2])};
        // Slept through before taking the lock, so the test can still call in meanwhile; the
        // request is not recorded until the delay is over.
        if (const auto delay = m_answerDelayMs.load(); delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        {
            // Recorded and answered under one lock: once the master has its
            // answer, requests() and the registers already show the request.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(received);
            answer(request, length);
        }
        m_received.notify_all();
    }
}

// Called with m_mutex held, which covers m_mode and the registers that modbus_reply writes.
void ModbusSlave::answer(const std::uint8_t *request, int length)
{
    // Both write answers echo the request's first six bytes.
    std::vector<std::uint8_t> healthy;
    // Eight bytes are those six and a two-byte CRC; for anything shorter healthy stays empty.
    if (length >= 8) {
        healthy.assign(request, request + 6);
        appendModbusCrc(healthy);
    }
    switch (m_mode) {
    case Mode::Answer:
        modbus_reply(m_context, request, length, m_mapping);
        m_earlierAnswer = healthy;
        break;
    case Mode::RepeatsEarlierAnswer:
        // The previous answer goes out ahead of the right one, so the master meets a well-formed
        // reply to an older request first. With none kept yet, only the right one is sent.
        if (!m_earlierAnswer.empty())
            sendRaw(m_earlierAnswer);
        modbus_reply(m_context, request, length, m_mapping);
        m_earlierAnswer = healthy;
        break;
    // The request is still recorded by serve(), so a test can see that it arrived.
    case Mode::Silent:
        break;
    case Mode::Exception:
        modbus_reply_exception(m_context, request, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
        break;
    case Mode::Garbled: {
        if (healthy.empty())
            break;
        std::vector<std::uint8_t> reply = healthy;
        // Flipping every bit of both CRC bytes ensures a mismatch, while the six bytes before them
        // stay correct.
        reply[6] ^= 0xFF;
        reply[7] ^= 0xFF;
        sendRaw(reply);
        break;
    }
    }
}
