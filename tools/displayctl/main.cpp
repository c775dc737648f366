// displayctl: the window's picture and text work from a terminal, built from
// the same libraries as the window.
#include "image_generator.h"
#include "libmodbus_channel.h"
#include "protocol.h"
#include "qt_raw_channel.h"
#include "register_block.h"
#include "render.h"
#include "save_file.h"
#include "serial_messages.h"
#include "serial_port_connect.h"
#include "start_command.h"
#include "text_messages.h"
#include "text_send.h"
#include "upload.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// The device answers the start-of-image command before it takes the stream;
// at the window the operator's own pause stands here.
constexpr auto kSettleAfterCommand = std::chrono::milliseconds(200);

const char *const kHelp =
    "Usage:\n"
    "  displayctl convert IN.png OUT.bin [--preview OUT.png]\n"
    "      Convert a 342 x 134 PNG into the 46852-byte transfer image; with\n"
    "      --preview also write the 256-colour picture the device would show.\n"
    "  displayctl send-image PORT IN.png\n"
    "      Convert the picture, then send the start-of-image command and the\n"
    "      transfer image on PORT, as the window's load and upload do.\n"
    "  displayctl send-text PORT LINE1 LINE2\n"
    "      Write the two text lines to the device over Modbus RTU (slave 1).\n"
    "  displayctl --help\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed (the reason on stderr), 2 usage error.\n";

// The command's own message; the others come from the libraries that refuse.
std::string cannotWrite(const std::string &path)
{
    return "Não foi possível gravar o arquivo " + path;
}

// Hands back the exit status, so a command can report the problem and leave in one return
// statement.
int usage(const std::string &problem)
{
    std::cerr << "displayctl: " << problem << "\n\n" << kHelp;
    return kUsage;
}

// For work that was refused or broke off; unlike usage() it doesn't print the help.
int fail(const std::string &message)
{
    std::cerr << message << '\n';
    return kFailed;
}

// A bar on the terminal, only when stderr is one.
class TerminalProgress {
public:
    // Asked once, so that a log or pipe on stderr gets no carriage returns or bars.
    TerminalProgress() : m_enabled(isatty(STDERR_FILENO) == 1) {}
    // blocks must lie between 0 and kUploadBlocks: outside that range one of the two string
    // lengths below would go negative and turn into a huge size.
    void show(int blocks, const std::string &percent)
    {
        if (!m_enabled)
            return;
        constexpr int kWidth = 40;
        // Multiplied before dividing, since blocks / kUploadBlocks alone would stay 0 until the
        // last block. Half of the blocks fill 20 of the 40 places.
        const int filled = blocks * kWidth / static_cast<int>(protocol::kUploadBlocks);
        // The carriage return goes back to the start of the line, so each bar overwrites the one
        // before. Without a newline the text has to be flushed to appear.
        std::cerr << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
                  << percent << std::flush;
    }
    void finish()
    {
        if (m_enabled)
            std::cerr << '\n';
    }

private:
    bool m_enabled;
};

// --preview may stand before, between or after the two file names, and the last one given counts.
int convert(const std::vector<std::string> &args)
{
    std::string preview;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--preview") {
            // The next word is taken as the file name whatever it looks like, even if it starts
            // with dashes.
            if (i + 1 >= args.size())
                return usage("--preview needs a file name");
            // Steps over the name, so that it isn't also counted among the files.
            preview = args[++i];
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2)
        return usage("convert takes IN.png and OUT.bin");
    // The whole image is made in memory first, so a refused picture leaves OUT.bin alone.
    const GeneratedImage image = generateTransferImage(files[0]);
    if (!image.ok)
        return fail(image.error);
    if (!saveFileWhole(files[1], image.bytes))
        return fail(cannotWrite(files[1]));
    std::string error;
    // Drawn from the transfer bytes and not from the PNG, so it shows the result of the
    // conversion. OUT.bin is already written by now and stays if this fails.
    if (!preview.empty() && !writeRenderedPng(image.bytes, preview, &error))
        return fail(cannotWrite(preview) + " (" + error + ")");
    return kOk;
}

int sendImage(const std::vector<std::string> &args)
{
    if (args.size() != 2)
        return usage("send-image takes PORT and IN.png");
    // Converted before the port is opened, so a picture that is refused never disturbs the device.
    const GeneratedImage image = generateTransferImage(args[1]);
    if (!image.ok)
        return fail(image.error);

    SleepClock clock;
    QtPortOpener opener;
    std::unique_ptr<RawChannel> channel;
    // The connection reports through the callback, so failure here only sets the exit status.
    if (!serialPortConnect(args[0], channel, opener, clock,
                           [](const std::string &text) { std::cerr << text << '\n'; }))
        return kFailed;
    // Drained before the pause, so the settling time isn't spent while the command is still
    // waiting to go out.
    if (!writeStartCommand(channel.get()) || !channel->drain())
        return fail(messages::kPortLost);
    clock.pause(kSettleAfterCommand);

    TerminalProgress progress;
    // Each progress report redraws the bar; on a stderr that isn't a terminal it does nothing.
    const bool sent =
        sendBytes(image.bytes, channel.get(), clock,
                  [&](int blocks, const std::string &percent) { progress.show(blocks, percent); });
    // Ends the bar's line before the result is looked at, so an error message starts on a line of
    // its own.
    progress.finish();
    // Closing must not cut off what is still on its way out.
    if (!sent || !channel->drain())
        return fail(messages::kPortLost);
    channel->close();
    return kOk;
}

int sendText(const std::vector<std::string> &args)
{
    // An empty string still counts as a line, so one line can be blanked by passing "" for it.
    if (args.size() != 3)
        return usage("send-text takes PORT, LINE1 and LINE2");
    TextRegisters registers{};
    std::string unsupported;
    // Checked before the port is opened, which is what makes the message's "Nada foi enviado"
    // true.
    if (!textRegisters(args[1], args[2], &registers, &unsupported))
        return fail(messages::unsupportedCharacters(unsupported));
    LibmodbusOpener opener;
    std::string error;
    auto channel = opener.open(args[0], &error);
    if (!channel)
        return fail(messages::modbusOpenFailed(args[0], error));
    SleepClock clock;
    std::string message;
    if (!sendTextRegisters(*channel, registers, clock, &message))
        return fail(message);
    return kOk;
}

} // namespace

int main(int argc, char **argv)
{
    // Created before a command runs, as Qt's classes may need the application object.
    QCoreApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage("no command given");
    const std::string command = args.front();
    // The command's name is dropped, so each command finds its first operand at index 0.
    args.erase(args.begin());
    // Help that was asked for goes to stdout with status 0; after a usage error the same text goes
    // to stderr with status 2.
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kHelp;
        return kOk;
    }
    if (command == "convert")
        return convert(args);
    if (command == "send-image")
        return sendImage(args);
    if (command == "send-text")
        return sendText(args);
    // Reached only when no command matched, since each branch above returns.
    return usage("unknown command '" + command + "'");
}
