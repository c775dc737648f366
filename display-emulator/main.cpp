/*
 * Runs the emulator as a program: it parses the arguments, opens the given port or creates a
 * pseudo-terminal, prints the path of the line for the other side, and hands the line to an
 * Emulator. With a window, the emulator's signals drive it; without one, the loss of the line ends
 * the event loop with status 1. Failing to get a line also ends with 1, before any Emulator
 * exists.
 */
#include "emulator.h"
#include "emulator_options.h"
#include "i18n.h"
#include "screen_window.h"
#include "serial_line.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    // Parsed before QApplication exists: the help and a usage error need no
    // display, and without a window none is asked for.
    i18n::initTranslations("display-emulator", EMULATOR_LOCALE_FROM_BINDIR);
    const EmulatorOptionsResult parsed =
        parseEmulatorOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fputs(parsed.text.c_str(), parsed.status == 0 ? stdout : stderr);
        // Output can fail as late as the flush, for example on a full disk, and then even the help
        // ends with 1.
        return std::fflush(stdout) == 0 ? parsed.status : 1;
    }
    const EmulatorCommandLine &commandLine = *parsed.options;
    // QApplication is built even without a window, because the emulator's notifier and timers need
    // its event loop.
    if (commandLine.noWindow && std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    EmulatorOptions options;
    options.timeoutMs = commandLine.timeoutMs;
    options.snapshotPath = QString::fromStdString(commandLine.snapshotPath);
    options.faults = commandLine.faults;

    std::string error;
    std::unique_ptr<SerialLine> line = commandLine.port
                                           ? SerialLine::openPort(*commandLine.port, &error)
                                           : SerialLine::createPty(&error);
    if (!line) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("PORT %s\n", line->peerPath().c_str());
    // Into a pipe stdout is fully buffered, so without the flush a program waiting for the PORT
    // line would get nothing while the event loop runs.
    std::fflush(stdout);

    // Holds a plain pointer to the line, so the line has to be declared first and thus destroyed
    // last.
    Emulator emulator(line.get(), options);
    std::unique_ptr<ScreenWindow> window;
    if (!commandLine.noWindow) {
        window = std::make_unique<ScreenWindow>(QString::fromStdString(line->peerPath()));
        // The emulator drew its first screen in its constructor, before the signal was connected,
        // so that one is handed over directly.
        window->showScreen(emulator.screen());
        QObject::connect(&emulator, &Emulator::screenChanged, window.get(),
                         &ScreenWindow::showScreen);
        QObject::connect(&emulator, &Emulator::dataArrived, window.get(),
                         &ScreenWindow::dataArrived);
        window->show();
    } else {
        // Nothing left to show: end rather than wait for a line that is gone.
        QObject::connect(&emulator, &Emulator::lineLost, &app, [&app] { app.exit(1); });
    }
    return app.exec();
}
