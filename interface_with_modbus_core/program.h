#pragma once

#include "clock.h"
#include "modbus_channel.h"
#include "raw_channel.h"
#include "ui.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using PortLister = std::function<std::vector<std::string>()>;

// Who holds the serial port: one channel at a time, or nobody.
enum class PortHolder { Nobody, Raw, Modbus };

// The program-wide state and the handlers of the window's events. Everything
// runs on one thread, one event at a time, each handler to its end.
class Program {
public:
    Program(Ui &janela, Clock &clock, PortOpener &ports, ModbusOpener &modbus,
            PortLister listPorts);
    ~Program();

    // The operator used a control of the window.
    void dispatch(Control control);
    // The window is being closed: the last event.
    void windowClosed();
    bool finished() const { return m_finished; }

    // The program-wide state, to read. The accessors bear the names the
    // system's own documents give this state (the window janela, the Connected
    // flag b, the raw channel arduino, the Modbus channel client and its flag
    // c, the path file_path and the transfer buffer imgc), so that each is
    // found in them by the name it has here.
    Ui &janela() const { return m_janela; }
    // Connected, as the operator sees it: the port may be with either channel or,
    // after a failed hand-over, with nobody.
    bool b() const { return m_connected; }
    PortHolder portHolder() const { return m_holder; }
    // The raw channel while it holds the port, else null.
    RawChannel *arduino() const { return m_arduino.get(); }
    // The Modbus channel while it holds the port, else null.
    ModbusChannel *client() const { return m_client.get(); }
    bool c() const { return m_holder == PortHolder::Modbus; }
    const std::string &file_path() const { return m_filePath; }      // the accepted image path
    const std::vector<std::uint8_t> &imgc() const { return m_imgc; } // the transfer buffer

private:
    void mirrorTextLines();
    void onClose();
    void onRefresh();
    void onConnect();
    void onSelectFile();
    void onLoad();
    void onUpload();
    void onSendText();

    bool imageGenerator(const std::string &path);
    bool writeStartOfImage();
    bool handPortTo(PortHolder next);
    bool portHeldForText() const;
    void applyConnected();
    void applyDisconnected();
    void linkLost();
    std::string selectedPort() const;

    Ui &m_janela;
    bool m_connected = false;
    PortHolder m_holder = PortHolder::Nobody;
    std::unique_ptr<RawChannel> m_arduino;   // non-null only while it holds the port
    std::unique_ptr<ModbusChannel> m_client; // likewise
    std::string m_filePath;
    std::vector<std::uint8_t> m_imgc;
    Clock &m_clock;
    PortOpener &m_ports;
    ModbusOpener &m_modbus;
    PortLister m_listPorts;
    bool m_finished = false;
};
