/*
 * Wires the window's control and close events to the program, which borrows the window, clock and
 * openers built before it.
 */
#include "application.h"

#include "serial_ports.h"

Application::Application(const std::vector<std::string> &ports)
    : m_janela(ports), m_program(m_janela, m_clock, m_portOpener, m_modbusOpener, serial_ports)
{
    m_janela.setEventHandler([this](Control control) { m_program.dispatch(control); });
    m_janela.setCloseHandler([this] { m_program.windowClosed(); });
}
