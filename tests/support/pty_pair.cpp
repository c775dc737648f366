/*
 * Runs socat as a child process that links two ptys, and reads the bytes that come out of an end.
 * PtyReader reads on the caller's thread and only while one of its calls runs. PtyCollector drains
 * its end on a thread of its own into m_bytes, which m_mutex guards together with the pending
 * action and its trigger count. Both readers open their end by path, so the links must exist
 * before they are constructed.
 */
#include "pty_pair.h"

#include "child_process.h"
#include "raw_pty.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <utility>

PtyPair::PtyPair()
{
    m_a = m_dir.file("a");
    m_b = m_dir.file("b");
    const std::string left = "pty,raw,echo=0,link=" + m_a;
    const std::string right = "pty,raw,echo=0,link=" + m_b;
    m_pid = startProcess({"socat", left, right});
    if (m_pid < 0)
        throw std::runtime_error("socat could not be started (is it installed?)");
    // Ready once both links exist.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // socat makes the links some time after it starts, so a started process alone doesn't mean the
    // paths can be opened.
    while (!(std::filesystem::exists(m_a) && std::filesystem::exists(m_b))) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("socat made no pty pair within 10 s");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

PtyPair::~PtyPair()
{
    stop();
}

void PtyPair::stop()
{
    // Makes a repeated call harmless, such as the destructor's after a test has already stopped
    // the pair.
    if (m_pid <= 0)
        return;
    stopProcess(m_pid);
    m_pid = -1;
}

PtyReader::PtyReader(const std::string &path)
{
    m_fd = openRaw(path, O_NONBLOCK);
    if (m_fd < 0)
        throw std::runtime_error("cannot open " + path);
}

PtyReader::~PtyReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::vector<unsigned char> PtyReader::readAtLeast(std::size_t n, int idleMs)
{
    std::vector<unsigned char> out;
    unsigned char buf[4096];
    // The poll timeout starts anew on each pass, so idleMs limits the gap between arrivals, not
    // the whole call. A read takes whatever is there, up to 4096 bytes, so the result can be
    // longer than n, or shorter after a quiet spell.
    while (out.size() < n) {
        pollfd p{m_fd, POLLIN, 0};
        const int r = poll(&p, 1, idleMs);
        if (r <= 0)
            break;
        const ssize_t got = ::read(m_fd, buf, sizeof buf);
        if (got > 0)
            out.insert(out.end(), buf, buf + got);
        else if (got < 0 && errno != EAGAIN && errno != EINTR)
            break;
        else if (got == 0)
            break;
    }
    return out;
}

std::vector<unsigned char> PtyReader::readUntilQuiet(int idleMs)
{
    // The largest size_t is a count that is never reached, so only silence, end of file or a read
    // error ends the loop.
    return readAtLeast(static_cast<std::size_t>(-1), idleMs);
}

PtyCollector::PtyCollector(const std::string &path)
{
    m_fd = openRaw(path, O_NONBLOCK);
    if (m_fd < 0)
        throw std::runtime_error("cannot open " + path);
    // Started last, because run() uses m_fd from its first pass.
    m_thread = std::thread([this] { run(); });
}

PtyCollector::~PtyCollector()
{
    m_stop = true;
    // The join comes before the close, since run() may still be polling the descriptor until it
    // sees m_stop.
    m_thread.join();
    ::close(m_fd);
}

void PtyCollector::run()
{
    unsigned char buf[4096];
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        // The 20 ms limit lets the loop look at m_stop again on a silent line.
        if (poll(&p, 1, 20) <= 0)
            continue;
        const ssize_t got = ::read(m_fd, buf, sizeof buf);
        if (got <= 0) {
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // The line is gone; wait to be stopped.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        std::function<void()> action;
        {
            std::lock_guard lock(m_mutex);
            m_bytes.insert(m_bytes.end(), buf, buf + got);
            // Checked only when bytes arrive: an action set after the count was reached waits for
            // the next read. The exchange empties m_action, so one action runs once.
            if (m_action && m_bytes.size() >= m_trigger)
                action = std::exchange(m_action, nullptr);
        }
        // Runs with the mutex released, so the action can call bytes() or onCount() without a
        // deadlock.
        if (action)
            action();
    }
}

std::vector<unsigned char> PtyCollector::bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

std::vector<unsigned char> PtyCollector::waitFor(std::size_t n, int idleMs) const
{
    std::size_t last = 0;
    auto quietSince = std::chrono::steady_clock::now();
    for (;;) {
        std::size_t now;
        {
            std::lock_guard lock(m_mutex);
            now = m_bytes.size();
            if (now >= n)
                return m_bytes;
        }
        if (now != last) {
            last = now;
            quietSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - quietSince >
                   std::chrono::milliseconds(idleMs)) {
            // Gives up with fewer than n bytes; the caller has to check the size.
            return bytes();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void PtyCollector::onCount(std::size_t n, std::function<void()> action)
{
    std::lock_guard lock(m_mutex);
    m_trigger = n;
    m_action = std::move(action);
}
