/*
 * Passes the port handle between PortLock objects so that a single one closes it; kNoPort marks
 * the emptied one.
 */
#include "port_lock.h"

PortLock::~PortLock()
{
    release();
}

PortLock::PortLock(PortLock &&other) noexcept : m_port(other.m_port)
{
    other.m_port = kNoPort;
}

PortLock &PortLock::operator=(PortLock &&other) noexcept
{
    if (this != &other) {
        // Otherwise the handle held here would leak.
        release();
        m_port = other.m_port;
        other.m_port = kNoPort;
    }
    return *this;
}

bool PortLock::take(const std::string &path, PortFailure *failure)
{
    return acquire(path, failure) == Outcome::Held;
}
