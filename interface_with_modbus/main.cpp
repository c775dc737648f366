#include "interface_with_modbus/program.h"
#include "link/qt_raw_channel.h"
#include "link/serial_ports.h"
#include "text/libmodbus_channel.h"
#include "window/main_window.h"
#include "window/painting_clock.h"

#include <QApplication>
#include <QMessageBox>

#include <stdexcept>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    std::vector<std::string> ports;
    try {
        ports = serial_ports();
    } catch (const std::runtime_error &error) {
        QMessageBox::critical(nullptr, QStringLiteral("Zivizivo do Vavuza"),
                              QString::fromUtf8(error.what()));
        return 1;
    }

    MainWindow janela(ports);
    PaintingClock clock;
    QtPortOpener portOpener;
    LibmodbusOpener modbusOpener;
    Program program(janela, clock, portOpener, modbusOpener, serial_ports);
    janela.setEventHandler([&program](const std::string &key) { program.dispatch(key); });
    janela.show();
    return app.exec();
}
