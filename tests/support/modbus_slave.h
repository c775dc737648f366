#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <modbus.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The display device as libmodbus serves it: a Modbus RTU slave with the
// address 1 on the device end of a pty, answering in a background thread
// from holding registers 12901..27001. It can be told to misbehave.
class ModbusSlave {
public:
    enum class Mode {
        Answer,    // as a healthy device
        Silent,    // receives and never answers
        Exception, // answers with "illegal data address"
        Garbled,   // answers with a broken CRC
        // Before each answer, answers the request before it once more, as a
        // device that answers late answers the repeat of an unanswered request.
        RepeatsEarlierAnswer,
    };

    struct Request {
        std::uint8_t function;
        std::uint16_t address;
        bool operator==(const Request &) const = default;
    };

    // Throws when the port can't be served. Ready on return.
    explicit ModbusSlave(const std::string &port);
    ~ModbusSlave();
    ModbusSlave(const ModbusSlave &) = delete;
    ModbusSlave &operator=(const ModbusSlave &) = delete;

    void stop();
    void setMode(Mode mode);
    // Each request is answered this much after it came; the next is read
    // only after that, as a device busy with one request at a time.
    void setAnswerDelay(std::chrono::milliseconds delay);

    // Every request received, answered or not, in order.
    std::vector<Request> requests() const;
    // Waits until at least count requests came; false if not within timeout.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    std::uint16_t registerValue(std::uint16_t address) const;
    std::vector<std::uint16_t> registerValues(std::uint16_t address, std::size_t count) const;

    // Puts bytes on the line towards the master, as a stray echo would.
    void sendRaw(const std::vector<std::uint8_t> &bytes);

private:
    void serve();
    // Called with m_mutex held.
    void answer(const std::uint8_t *request, int length);

    modbus_t *m_context = nullptr;
    modbus_mapping_t *m_mapping = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_received;
    Mode m_mode = Mode::Answer;
    std::atomic<std::chrono::milliseconds::rep> m_answerDelayMs{0};
    std::vector<Request> m_requests;
    std::vector<std::uint8_t> m_earlierAnswer; // the last healthy answer given
};
