#pragma once
// Hides how the system writes to a serial line, drains it and counts what waits to go.

#include "port_lock.h"
#include "raw_channel.h"

#include <QSerialPort>

#include <chrono>

// The raw channel on a real serial port: 115200 baud, 8 data bits, no
// parity, 1 stop bit, no flow control, the same framing as the Modbus channel.
// It holds the port's lock and exclusive mode as long as it is open.
class QtRawChannel : public RawChannel {
public:
    QtRawChannel() = default;
    ~QtRawChannel() override;

    // False, with *failure (if not null), when the port was not opened.
    bool open(const std::string &name, PortFailure *failure);

    bool writeByte(std::uint8_t byte) override;
    bool isOpen() const override;
    bool drain() override;
    std::size_t queuedOutput() const override;
    void close() override;

    // Drops what was written and has not left the port yet, so that the
    // line goes quiet at once.
    void discardOutput();

    // The errno value of the last failed write or drain, 0 if none failed.
    int lastError() const { return m_error; }

    // Longer than a full kernel buffer takes to drain at 115200 baud, so
    // only a port that stopped taking bytes counts as lost.
    static constexpr std::chrono::milliseconds kStallTimeout{5000};

private:
    // The system's side, with writeByte, drain and queuedOutput, in
    // qt_raw_channel_<system>.cpp: the device a port's name opens, and
    // exclusive mode on the open port.
    static std::string systemLocation(const std::string &name);
    int enterExclusiveLine();
    void leaveExclusiveLine();

    QSerialPort m_port;
    PortLock m_lock;
    int m_error = 0;
};

// The mode a port's probe opens it in (opened and closed at once, on a plain
// thread), in qt_raw_channel_<system>.cpp.
QIODevice::OpenMode probeOpenMode();

class QtPortOpener : public PortOpener {
public:
    std::unique_ptr<RawChannel> open(const std::string &name) override;
};
