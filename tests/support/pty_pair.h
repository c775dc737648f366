#pragma once

#include "temp_dir.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// Two linked pseudo-terminals made by socat, owned by the test: the program
// side opens one end as a serial port, the test reads or serves the other.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    const std::string &programEnd() const { return m_a; }
    const std::string &deviceEnd() const { return m_b; }

    // Ends socat, as a pulled cable would.
    void stop();
    bool running() const { return m_pid > 0; }

private:
    TempDir m_dir{"ptypair"};
    std::string m_a;
    std::string m_b;
    pid_t m_pid = -1;
};

// Reads from the device end of a pty in the background.
class PtyReader {
public:
    explicit PtyReader(const std::string &path);
    ~PtyReader();
    PtyReader(const PtyReader &) = delete;
    PtyReader &operator=(const PtyReader &) = delete;

    // Reads until at least n bytes came or nothing arrived for idleMs.
    std::vector<unsigned char> readAtLeast(std::size_t n, int idleMs = 2000);
    // Everything that arrives until the line has been quiet for idleMs.
    std::vector<unsigned char> readUntilQuiet(int idleMs = 300);

private:
    int m_fd = -1;
};

// Reads the device end on a thread of its own from construction on, as a
// device would, so the writer never blocks on a full line.
class PtyCollector {
public:
    explicit PtyCollector(const std::string &path);
    ~PtyCollector();
    PtyCollector(const PtyCollector &) = delete;
    PtyCollector &operator=(const PtyCollector &) = delete;

    std::vector<unsigned char> bytes() const;
    // Waits until n bytes came or the line has been quiet for idleMs.
    std::vector<unsigned char> waitFor(std::size_t n, int idleMs = 3000) const;
    // Called (on the reading thread) once the count reaches n.
    void onCount(std::size_t n, std::function<void()> action);

private:
    void run();
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<unsigned char> m_bytes;
    std::size_t m_trigger = 0;
    std::function<void()> m_action;
    std::thread m_thread;
};
