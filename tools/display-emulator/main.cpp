#include "emulator.h"
#include "screen_window.h"
#include "serial_line.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

bool hasArgument(int argc, char **argv, const char *wanted)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], wanted) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Decided before QApplication exists, since the platform is chosen then:
    // without a window, or only for the help, no display is needed.
    const bool noWindow = hasArgument(argc, argv, "--no-window");
    const bool helpOnly = hasArgument(argc, argv, "--help") || hasArgument(argc, argv, "-h");
    if ((noWindow || helpOnly) && std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays the display device on a serial line: takes the picture and "
                       "the text lines and shows what the device would show."));
    parser.addHelpOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Serial device to open; without it a pseudo-terminal is created."),
        QStringLiteral("PATH"));
    const QCommandLineOption snapshotOption(
        QStringLiteral("snapshot"),
        QStringLiteral("Write the screen to this PNG after every change."),
        QStringLiteral("FILE.png"));
    const QCommandLineOption noWindowOption(QStringLiteral("no-window"),
                                            QStringLiteral("Show no window."));
    const QCommandLineOption timeoutOption(
        QStringLiteral("timeout-ms"),
        QStringLiteral("Quiet time after which a picture that stopped part-way is given up."),
        QStringLiteral("N"), QStringLiteral("2000"));
    const QCommandLineOption silentTextOption(
        QStringLiteral("silent-text"), QStringLiteral("Leave the text requests unanswered."));
    parser.addOptions(
        {portOption, snapshotOption, noWindowOption, timeoutOption, silentTextOption});
    parser.process(app);

    EmulatorOptions options;
    bool timeoutOk = false;
    options.timeoutMs = parser.value(timeoutOption).toInt(&timeoutOk);
    if (!timeoutOk || options.timeoutMs <= 0) {
        std::fprintf(stderr, "--timeout-ms needs a positive number of milliseconds\n");
        return 2;
    }
    options.silentText = parser.isSet(silentTextOption);
    options.snapshotPath = parser.value(snapshotOption);

    std::string error;
    std::unique_ptr<SerialLine> line =
        parser.isSet(portOption)
            ? SerialLine::openPort(parser.value(portOption).toStdString(), &error)
            : SerialLine::createPty(&error);
    if (!line) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("PORT %s\n", line->peerPath().c_str());
    std::fflush(stdout);

    Emulator emulator(line.get(), options);
    std::unique_ptr<ScreenWindow> window;
    if (!noWindow) {
        window = std::make_unique<ScreenWindow>(QString::fromStdString(line->peerPath()));
        window->showScreen(emulator.screen());
        QObject::connect(&emulator, &Emulator::screenChanged, window.get(),
                         &ScreenWindow::showScreen);
        window->show();
    } else {
        // Nothing left to show: end rather than wait for a line that is gone.
        QObject::connect(&emulator, &Emulator::lineLost, &app, [&app] { app.exit(1); });
    }
    return app.exec();
}
