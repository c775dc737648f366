/*
 * Runs the emulator as a child process and follows it through two channels: its standard output
 * comes back through a pipe, and its standard error goes to a log file. The constructor starts it,
 * waitForPort reads the first output line, waitForLog searches the file, and the destructor stops
 * the child.
 */
#include "emulator_process.h"

#include "child_process.h"

#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

EmulatorProcess::EmulatorProcess(const std::string &program,
                                 const std::vector<std::string> &extraArgs)
{
    int out[2];
    // Close-on-exec: the child keeps only the end it is given as its stdout.
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    m_stdout = out[0];

    std::vector<std::string> args = {program,        "--no-window",  "--snapshot",
                                     snapshotPath(), "--timeout-ms", "2000"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    m_pid = startProcess(args, {{}, out[1]}, {logPath(), -1});
    // With the parent's copy of the write end closed, the child's exit shows as end of file in
    // waitForPort.
    close(out[1]);
    if (m_pid < 0)
        throw std::runtime_error("display-emulator could not be started");
}

EmulatorProcess::~EmulatorProcess()
{
    if (m_pid > 0)
        stopProcess(m_pid);
    // Closed after the child has ended, so the child never writes to a pipe without a reader.
    close(m_stdout);
}

std::string EmulatorProcess::log() const
{
    std::ifstream file(logPath());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string EmulatorProcess::waitForPort(std::chrono::seconds limit)
{
    const std::string prefix = "PORT ";
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{m_stdout, POLLIN, 0};
        // Waits in slices of 100 ms so that the deadline is checked even when nothing arrives.
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c = 0;
        if (read(m_stdout, &c, 1) != 1)
            break;
        // The first line decides: "PORT /dev/pts/3" gives "/dev/pts/3", any other line an empty
        // string.
        if (c == '\n')
            return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
        line += c;
    }
    return {};
}

bool EmulatorProcess::waitForLog(const std::string &text, std::chrono::seconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Reads the whole file again each time, so text logged before the call counts too.
        if (log().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
