#include "application.h"
#include "qt_translations.h"
#include "serial_ports.h"
#include "terminal_answer.h"

#include <QApplication>
#include <QMessageBox>

#include <optional>
#include <stdexcept>

namespace {

// A terminal user who asks for the usage or the version gets it on stdout
// without a window; the program has no options of its own, and any other
// argument is ignored as it always was.
constexpr const char *kUsage =
    "Uso: interface_with_modbus\n"
    "\n"
    "Abre a janela \"Zivizivo do Vavuza\", que carrega uma imagem de 342 x 134\n"
    "e duas linhas de texto num display pela porta serial. O programa não tem\n"
    "opções; displayctl faz o mesmo na linha de comando.\n"
    "\n"
    "  -h, --help     Mostra esta ajuda e sai.\n"
    "      --version  Mostra a versão e sai.\n";

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> done = answerOnTheTerminal(
            argc, argv, kUsage, "interface_with_modbus " INTERFACE_WITH_MODBUS_VERSION "\n"))
        return *done;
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
