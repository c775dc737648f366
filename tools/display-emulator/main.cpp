/*
 * Starts the display emulator: reads the command line into options, opens a serial port or creates
 * a pseudo-terminal, prints its path and runs the event loop. Bad option values end the program
 * with status 2 before the line is touched, and a line that can't be opened ends it with status 1.
 * With a window, the emulator's screen signal feeds it; without one, losing the line ends the
 * program.
 */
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

// A whole number from min up, or false.
bool readNumber(const QString &text, long long min, long long *out)
{
    // *out is overwritten even when the text is refused, so a caller must not go on with it after
    // false.
    bool ok = false;
    *out = text.toLongLong(&ok);
    return ok && *out >= min;
}

// Looks through the raw arguments for an exact match, since the parser only runs once the
// application object exists. The program name at index 0 is skipped.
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
    // A platform already set in the environment wins over this choice.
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
    // The default of 2000 goes through the same check below as a value typed by the user.
    const QCommandLineOption timeoutOption(
        QStringLiteral("timeout-ms"),
        QStringLiteral("Quiet time after which a picture that stopped part-way is given up."),
        QStringLiteral("N"), QStringLiteral("2000"));
    const QCommandLineOption silentTextOption(
        QStringLiteral("silent-text"),
        QStringLiteral("Fault: leave the text requests unanswered."));
    const QCommandLineOption replyLateOption(
        QStringLiteral("reply-late-ms"),
        QStringLiteral("Fault: answer the text requests N milliseconds late."),
        QStringLiteral("N"));
    const QCommandLineOption badCrcOption(
        QStringLiteral("bad-crc"),
        QStringLiteral("Fault: answer the text requests with a bad CRC."));
    const QCommandLineOption exceptionOption(
        QStringLiteral("exception"),
        QStringLiteral("Fault: answer the text requests with this Modbus exception code (1-255)."),
        QStringLiteral("CODE"));
    const QCommandLineOption baudPaceOption(
        QStringLiteral("baud-pace"),
        QStringLiteral("Fault: take bytes no faster than 115200 baud carries them."));
    const QCommandLineOption stopReadingOption(
        QStringLiteral("stop-reading-after"),
        QStringLiteral("Fault: take no more bytes from the line after N."), QStringLiteral("N"));
    const QCommandLineOption dropOption(
        QStringLiteral("drop-after"),
        QStringLiteral("Fault: hang up the line after N bytes, as a pulled cable."),
        QStringLiteral("N"));
    parser.addOptions({portOption, snapshotOption, noWindowOption, timeoutOption, silentTextOption,
                       replyLateOption, badCrcOption, exceptionOption, baudPaceOption,
                       stopReadingOption, dropOption});
    // Ends the program itself for --help and for unknown options, so the code below sees only
    // options it knows.
    parser.process(app);

    EmulatorOptions options;
    bool timeoutOk = false;
    options.timeoutMs = parser.value(timeoutOption).toInt(&timeoutOk);
    // Zero is refused along with negative numbers and text that isn't a number.
    if (!timeoutOk || options.timeoutMs <= 0) {
        std::fprintf(stderr, "--timeout-ms needs a positive number of milliseconds\n");
        return 2;
    }
    options.snapshotPath = parser.value(snapshotOption);

    EmulatorFaults &faults = options.faults;
    faults.silentText = parser.isSet(silentTextOption);
    faults.badCrc = parser.isSet(badCrcOption);
    faults.baudPace = parser.isSet(baudPaceOption);
    // Holds a value until its upper limit is checked, before it is narrowed to int.
    long long number = 0;
    if (parser.isSet(replyLateOption)) {
        // isSet comes first because an option that wasn't given has an empty value, which would be
        // refused. The upper limit is ten minutes, and it also keeps the number within an int.
        if (!readNumber(parser.value(replyLateOption), 1, &number) || number > 600000) {
            std::fprintf(stderr, "--reply-late-ms needs a number of milliseconds from 1\n");
            return 2;
        }
        faults.replyLateMs = static_cast<int>(number);
    }
    if (parser.isSet(exceptionOption)) {
        // A Modbus exception code is a single byte, and 0 stands for no exception in the options.
        if (!readNumber(parser.value(exceptionOption), 1, &number) || number > 255) {
            std::fprintf(stderr, "--exception needs a Modbus exception code from 1 to 255\n");
            return 2;
        }
        faults.exceptionCode = static_cast<int>(number);
    }
    // Read straight into the options: if the option isn't given the field keeps its -1, which
    // leaves 0 free as a real count.
    if (parser.isSet(stopReadingOption) &&
        !readNumber(parser.value(stopReadingOption), 0, &faults.stopReadingAfter)) {
        std::fprintf(stderr, "--stop-reading-after needs a number of bytes\n");
        return 2;
    }
    // Unlike the option above, this one starts at 1.
    if (parser.isSet(dropOption) && !readNumber(parser.value(dropOption), 1, &faults.dropAfter)) {
        std::fprintf(stderr, "--drop-after needs a number of bytes from 1\n");
        return 2;
    }

    std::string error;
    // Both ways give the same kind of line, so nothing after this needs to know which was used.
    std::unique_ptr<SerialLine> line =
        parser.isSet(portOption)
            ? SerialLine::openPort(parser.value(portOption).toStdString(), &error)
            : SerialLine::createPty(&error);
    if (!line) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Tells whoever started the program which path to open, which can't be known beforehand for a
    // pseudo-terminal.
    std::printf("PORT %s\n", line->peerPath().c_str());
    // Output to a pipe is held back in a buffer, and a program waiting for the path would wait on.
    std::fflush(stdout);

    // Declared after line, so it is destroyed first; it keeps a plain pointer to it.
    Emulator emulator(line.get(), options);
    std::unique_ptr<ScreenWindow> window;
    if (!noWindow) {
        window = std::make_unique<ScreenWindow>(QString::fromStdString(line->peerPath()));
        // The first render took place in the emulator's constructor, before anything was
        // connected, so that screen is handed over by hand.
        window->showScreen(emulator.screen());
        QObject::connect(&emulator, &Emulator::screenChanged, window.get(),
                         &ScreenWindow::showScreen);
        window->show();
    } else {
        // Nothing left to show: end rather than wait for a line that is gone.
        QObject::connect(&emulator, &Emulator::lineLost, &app, [&app] { app.exit(1); });
    }
    // With a window, a lost line leaves the last screen on show until the user closes it.
    return app.exec();
}
