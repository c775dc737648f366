#include "interface_with_modbus/application.h"

#include "link/serial_ports.h"

Application::Application(const std::vector<std::string> &ports)
    : m_janela(ports), m_program(m_janela, m_clock, m_portOpener, m_modbusOpener, serial_ports)
{
    m_janela.setEventHandler([this](const std::string &key) { m_program.dispatch(key); });
}
