#include "application.h"
#include "qt_translations.h"
#include "serial_ports.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace {

// A terminal user who asks for the usage or the version gets it on stdout
// without a window; the program has no options of its own, and any other
// argument is ignored as it always was.
std::optional<int> answerOnTheTerminal(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs("Uso: interface_with_modbus\n"
                       "\n"
                       "Abre a janela \"Zivizivo do Vavuza\", que carrega uma imagem de 342 x 134\n"
                       "e duas linhas de texto num display pela porta serial. O programa não tem\n"
                       "opções; displayctl faz o mesmo na linha de comando.\n"
                       "\n"
                       "  -h, --help     Mostra esta ajuda e sai.\n"
                       "      --version  Mostra a versão e sai.\n",
                       stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("interface_with_modbus " INTERFACE_WITH_MODBUS_VERSION "\n", stdout);
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> done = answerOnTheTerminal(argc, argv))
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
