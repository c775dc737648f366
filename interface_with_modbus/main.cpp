#include "application.h"
#include "qt_translations.h"
#include "serial_ports.h"

#include <QApplication>
#include <QMessageBox>

#include <stdexcept>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Ties the window to its desktop entry, whose icon a Wayland desktop shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("br.com.vavuza.interface_with_modbus"));
    // The window's own texts are Portuguese already; this gives the file
    // dialog and the standard buttons the desktop's language, when Qt has it.
    installQtTranslations();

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
