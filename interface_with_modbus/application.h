#pragma once

#include "libmodbus_channel.h"
#include "main_window.h"
#include "painting_clock.h"
#include "program.h"
#include "qt_raw_channel.h"

#include <string>
#include <vector>

// The program as the operator gets it: the window, the real serial port and
// Modbus master, and the handlers between them. Needs a QApplication.
class Application {
public:
    explicit Application(const std::vector<std::string> &ports);

    MainWindow &window() { return m_janela; }
    Program &program() { return m_program; }

private:
    MainWindow m_janela;
    PaintingClock m_clock;
    QtPortOpener m_portOpener;
    LibmodbusOpener m_modbusOpener;
    Program m_program;
};
