#pragma once

#include "link/clock.h"
#include "link/raw_channel.h"
#include "text/modbus_channel.h"
#include "window/ui.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using PortLister = std::function<std::vector<std::string>()>;

// The program-wide state and the handlers of the window's events. Everything
// runs on one thread, one event at a time, each handler to its end.
class Program {
public:
    Program(Ui &janela, Clock &clock, PortOpener &ports, ModbusOpener &modbus,
            PortLister listPorts);
    ~Program();

    // One event of the window, named by the key of its control.
    void dispatch(const std::string &key);
    bool finished() const { return m_finished; }

    // The program-wide state.
    Ui &janela;
    bool b = false;                        // Connected, as the operator sees it
    std::unique_ptr<RawChannel> arduino;   // the raw channel
    std::string file_path;                 // the accepted image path
    std::vector<std::uint8_t> imgc;        // the transfer buffer
    std::unique_ptr<ModbusChannel> client; // the Modbus channel
    bool c = false;                        // the Modbus channel holds the port

private:
    void onClose();
    void onRefresh();
    void onConnect();
    void onSelectFile();
    void onLoad();
    void onUpload();
    void onSendText();

    bool imageGenerator(const std::string &path);
    bool writeStartOfImage();
    bool portHeldForText() const;
    void takePortBack();
    void closeModbus();
    void applyConnected();
    void applyDisconnected();
    void linkLost();
    std::string selectedPort() const;

    Clock &m_clock;
    PortOpener &m_ports;
    ModbusOpener &m_modbus;
    PortLister m_listPorts;
    bool m_finished = false;
};
