#include "emulator.h"
#include "emulator_options.h"
#include "emulator_texts.h"
#include "i18n.h"
#include "line_link.h"
#include "screen_window.h"
#include "serial_line.h"

#include <QApplication>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The link of --link, as the signal handler needs it: plain arrays, set
// before the handler is installed.
char linkPath[PATH_MAX];
char linkTarget[PATH_MAX];

void removeLinkAndDie(int signal)
{
    removeLineLink(linkPath, linkTarget);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Makes the link and removes it when main returns or a signal that ends the
// emulator comes (Ctrl-C, kill, a closed terminal).
class LinkGuard {
public:
    // Empty path: no link. False, with the reason on stderr, when refused.
    bool make(const std::string &path, const std::string &target)
    {
        if (path.empty())
            return true;
        if (path.size() >= sizeof linkPath || target.size() >= sizeof linkTarget) {
            std::fprintf(stderr, "%s: %s\n",
                         i18n::format(i18n::tr(texts::kCannotLink), path.c_str()).c_str(),
                         std::strerror(ENAMETOOLONG));
            return false;
        }
        // The handler removes only a link to target: set up before the link
        // is made, it leaves a path that was taken as it was.
        std::memcpy(linkPath, path.c_str(), path.size() + 1);
        std::memcpy(linkTarget, target.c_str(), target.size() + 1);
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, removeLinkAndDie);
        const LinkResult result = makeLineLink(path, target);
        if (result.outcome == LinkOutcome::PathTaken) {
            std::fprintf(stderr, "%s\n",
                         i18n::format(i18n::tr(texts::kLinkPathTaken), path.c_str()).c_str());
            return false;
        }
        if (result.outcome == LinkOutcome::Failed) {
            std::fprintf(stderr, "%s: %s\n",
                         i18n::format(i18n::tr(texts::kCannotLink), path.c_str()).c_str(),
                         std::strerror(result.error));
            return false;
        }
        m_made = true;
        return true;
    }
    ~LinkGuard()
    {
        if (m_made)
            removeLineLink(linkPath, linkTarget);
    }

private:
    bool m_made = false;
};

} // namespace

int main(int argc, char **argv)
{
    // Parsed before QApplication exists: the help and a usage error need no
    // display, and without a window none is asked for.
    i18n::initTranslations("display-emulator", EMULATOR_LOCALE_FROM_BINDIR);
    const EmulatorOptionsResult parsed =
        parseEmulatorOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fputs(parsed.text.c_str(), parsed.status == 0 ? stdout : stderr);
        return std::fflush(stdout) == 0 ? parsed.status : 1;
    }
    const EmulatorCommandLine &commandLine = *parsed.options;
    if (commandLine.noWindow && std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    EmulatorOptions options;
    options.timeoutMs = commandLine.timeoutMs;
    options.snapshotPath = QString::fromStdString(commandLine.snapshotPath);
    options.faults = commandLine.faults;

    LineFailure failure;
    std::unique_ptr<SerialLine> line = commandLine.port
                                           ? SerialLine::openPort(*commandLine.port, &failure)
                                           : SerialLine::createPty(&failure);
    if (!line) {
        std::fprintf(stderr, "%s\n", lineFailureText(failure).c_str());
        return 1;
    }
    LinkGuard link;
    if (!link.make(commandLine.linkPath, line->peerPath()))
        return 1;
    std::printf("PORT %s\n", line->peerPath().c_str());
    std::fflush(stdout);
    // What the operator types in the program's port field.
    const std::string shownPort =
        commandLine.linkPath.empty() ? line->peerPath() : commandLine.linkPath;

    Emulator emulator(line.get(), options);
    std::unique_ptr<ScreenWindow> window;
    if (!commandLine.noWindow) {
        window = std::make_unique<ScreenWindow>(QString::fromStdString(shownPort));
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
