/*
 * Wraps another raw channel and consults the guard first: once a signal is noted, writing,
 * draining and the open check return false without reaching the inner channel, while queue queries
 * and closing still pass through.
 */
#include "interruption.h"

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
