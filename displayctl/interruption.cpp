#include "interruption.h"

#include "displayctl_texts.h"

namespace {

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_signal = 0;

void note(int signal)
{
    if (g_signal == 0)
        g_signal = signal;
}

} // namespace

InterruptionGuard::InterruptionGuard()
{
    g_signal = 0;
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write waiting for room in the port returns at once
    // (EINTR), and the channel looks at the signal before the next byte.
    action.sa_flags = 0;
    for (std::size_t i = 0; i < std::size(kCaught); ++i)
        sigaction(kCaught[i], &action, &m_saved[i]);
}

InterruptionGuard::~InterruptionGuard()
{
    for (std::size_t i = 0; i < std::size(kCaught); ++i)
        sigaction(kCaught[i], &m_saved[i], nullptr);
}

int InterruptionGuard::signal() const
{
    return g_signal;
}

const char *InterruptionGuard::name(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return i18n::tr(texts::kSomeSignal);
    }
}

StoppableChannel::StoppableChannel(RawChannel &inner, const InterruptionGuard &guard)
    : m_inner(inner), m_guard(guard)
{
}

bool StoppableChannel::writeByte(std::uint8_t byte)
{
    if (m_guard.signal() != 0 || !m_inner.writeByte(byte))
        return false;
    ++m_written;
    return true;
}

bool StoppableChannel::isOpen() const
{
    return m_guard.signal() == 0 && m_inner.isOpen();
}

bool StoppableChannel::drain()
{
    return m_guard.signal() == 0 && m_inner.drain();
}

std::size_t StoppableChannel::queuedOutput() const
{
    return m_inner.queuedOutput();
}

void StoppableChannel::close()
{
    m_inner.close();
}
