#pragma once

#include "clock.h"
#include "raw_channel.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Records pauses instead of sleeping.
class FakeClock : public Clock {
public:
    void pause(std::chrono::microseconds duration) override
    {
        pauses.push_back(duration);
        if (onPause)
            onPause();
    }
    std::chrono::microseconds total() const
    {
        std::chrono::microseconds sum{0};
        for (auto p : pauses)
            sum += p;
        return sum;
    }
    std::vector<std::chrono::microseconds> pauses;
    // Called at each pause, so a test can note what had happened by then.
    std::function<void()> onPause;
};

// Shared record of what the fake raw channels saw, so a test can look after
// the program has dropped a channel.
struct RawLog {
    std::vector<std::uint8_t> bytes;
    std::size_t attempts = 0; // every write, the failed ones too
    int closes = 0;
    long failAfter = -1; // writes that succeed before every further one fails
};

class FakeRawChannel : public RawChannel {
public:
    explicit FakeRawChannel(std::shared_ptr<RawLog> log) : m_log(std::move(log)) {}
    bool writeByte(std::uint8_t byte) override
    {
        ++m_log->attempts;
        if (!m_open)
            return false;
        if (m_log->failAfter >= 0 && static_cast<long>(m_log->bytes.size()) >= m_log->failAfter)
            return false;
        m_log->bytes.push_back(byte);
        return true;
    }
    bool isOpen() const override { return m_open; }
    bool drain() override { return m_open; }
    void close() override
    {
        if (m_open)
            ++m_log->closes;
        m_open = false;
    }

private:
    std::shared_ptr<RawLog> m_log;
    bool m_open = true;
};

// Opens fake channels; each attempt takes the next scripted result (true when
// the script has run out).
class FakePortOpener : public PortOpener {
public:
    std::unique_ptr<RawChannel> open(const std::string &name) override
    {
        attempts.push_back(name);
        bool ok = true;
        if (!script.empty()) {
            ok = script.front();
            script.pop_front();
        }
        if (!ok)
            return nullptr;
        return std::make_unique<FakeRawChannel>(log);
    }
    std::deque<bool> script;
    std::vector<std::string> attempts;
    std::shared_ptr<RawLog> log = std::make_shared<RawLog>();
};
