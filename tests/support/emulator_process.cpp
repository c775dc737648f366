#include "emulator_process.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

EmulatorProcess::EmulatorProcess(const std::string &program,
                                 const std::vector<std::string> &extraArgs)
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "emulator.XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_dir = tmpl;
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    m_stdout = out[0];
    const std::string snapshot = snapshotPath();
    const std::string logFile = logPath();

    std::vector<std::string> args = {program,  "--no-window",  "--snapshot",
                                     snapshot, "--timeout-ms", "2000"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0)
        throw std::runtime_error("display-emulator could not be started");
}

EmulatorProcess::~EmulatorProcess()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    close(m_stdout);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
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
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c = 0;
        if (read(m_stdout, &c, 1) != 1)
            break;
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
        if (log().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
