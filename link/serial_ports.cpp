#include "serial_ports.h"

#include "port_lock.h"

#include <QSerialPort>
#include <QString>

namespace {

constexpr auto kProbeTimeout = std::chrono::milliseconds(1500);

} // namespace

bool probePort(const std::string &port)
{
    // A port that another holder has is not listed, and neither is it
    // touched: QSerialPort's open would set up the holder's line. The lock
    // is kept while QSerialPort opens and closes it, for the same reason.
    PortLock lock;
    if (lock.acquire(port, nullptr) != PortLock::Outcome::Held)
        return false;
    QSerialPort serial;
    serial.setPortName(QString::fromStdString(port));
    // Write-only: the probe runs on a plain thread, where a read notifier can't live.
    if (!serial.open(QIODevice::WriteOnly))
        return false;
    serial.close();
    return true;
}

std::vector<std::string> serial_ports()
{
    return listPorts(currentPlatform(), readDirectory, [](const std::string &port) {
        return probeWithin(probePort, port, kProbeTimeout);
    });
}
