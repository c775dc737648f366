#include "qt_raw_channel.h"

#include "protocol.h"

#include <QString>

#include <system_error>
#include <utility>

QtRawChannel::~QtRawChannel()
{
    close();
}

bool QtRawChannel::open(const std::string &name, PortFailure *failure)
{
    const auto failed = [&](PortFailure why) {
        if (failure != nullptr)
            *failure = std::move(why);
        close();
        return false;
    };
    close();
    // The lock first: QSerialPort's open sets the line up, which must not
    // touch a line that another holder is using (root passes exclusive mode).
    if (!m_lock.take(systemLocation(name), failure))
        return false;
    m_port.setPortName(QString::fromStdString(name));
    m_port.setBaudRate(protocol::kBaudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // Read-write, as the device answers on the same line; nothing here reads.
    if (!m_port.open(QIODevice::ReadWrite)) {
        // The lock's own read-write open went through, so a refused
        // permission here is QSerialPort's lock file (LCK..name), held by a
        // program that knows only that convention.
        if (m_port.error() == QSerialPort::PermissionError)
            return failed({PortProblem::Busy, 0, {}});
        return failed({PortProblem::Refused, 0, m_port.errorString().toStdString()});
    }
    // QSerialPort sets exclusive mode itself; set it here too, so the
    // guarantee doesn't rest on how one version of it opens a port.
    if (const int code = enterExclusiveLine(); code != 0)
        return failed({PortProblem::Refused, code, std::generic_category().message(code)});
    // Whatever was written to the line while nobody held it is stale.
    m_port.clear(QSerialPort::AllDirections);
    if (!drain())
        return failed({PortProblem::Stuck, m_error, {}});
    return true;
}

bool QtRawChannel::isOpen() const
{
    return m_port.isOpen();
}

void QtRawChannel::discardOutput()
{
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Output);
}

void QtRawChannel::close()
{
    if (m_port.isOpen()) {
        leaveExclusiveLine();
        m_port.close();
    }
    // After the port: the lock is released when nothing of ours holds the line.
    m_lock.release();
}

std::unique_ptr<RawChannel> QtPortOpener::open(const std::string &name)
{
    auto channel = std::make_unique<QtRawChannel>();
    if (!channel->open(name, nullptr))
        return nullptr;
    return channel;
}
