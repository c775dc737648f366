#include "application.h"
#include "serial_ports.h"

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

    Application application(ports);
    application.window().show();
    return app.exec();
}
