#pragma once

#include "temp_dir.h"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

// The display emulator run as a program, owned by the test and stopped by
// its PID. It runs without a window and snapshots its screen to a temp file.
class EmulatorProcess {
public:
    explicit EmulatorProcess(const std::string &program,
                             const std::vector<std::string> &extraArgs = {});
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess &) = delete;
    EmulatorProcess &operator=(const EmulatorProcess &) = delete;

    std::string snapshotPath() const { return m_dir.file("screen.png"); }
    std::string logPath() const { return m_dir.file("stderr.log"); }
    std::string log() const;

    // The path from the "PORT ..." line; empty if none came in time.
    std::string waitForPort(std::chrono::seconds limit);
    // Polls the log until it holds text.
    bool waitForLog(const std::string &text, std::chrono::seconds limit) const;

private:
    TempDir m_dir{"emulator"};
    pid_t m_pid = -1;
    int m_stdout = -1;
};
