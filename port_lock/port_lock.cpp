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
        release();
        m_port = other.m_port;
        other.m_port = kNoPort;
    }
    return *this;
}

bool PortLock::take(const std::string &path, std::string *error)
{
    std::string reason;
    switch (acquire(path, &reason)) {
    case Outcome::Held:
        return true;
    case Outcome::Busy:
        reason = messages::kPortBusy;
        break;
    case Outcome::Failed:
        break;
    }
    if (error != nullptr)
        *error = reason;
    return false;
}
