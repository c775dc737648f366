#include "serial_ports.h"

#include "port_list.h"
#include "port_lock.h"
#include "qt_raw_channel.h"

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
    // By the name the system opens it by: COM10 and up only as \\.\COM10.
    if (lock.acquire(portDevicePath(currentPlatform(), port), nullptr) != PortLock::Outcome::Held)
        return false;
    QSerialPort serial;
    serial.setPortName(QString::fromStdString(port));
    if (!serial.open(probeOpenMode()))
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
