#pragma once

// The displayctl program run as a user runs it, in a folder of its own; the
// cases of each command are in its own file (convert_test.cpp, ...).
#include "child_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class Displayctl : public testing::Test {
protected:
    Displayctl()
    {
        // strerror here in the user's language, as displayctl's QCoreApplication sets it.
        std::setlocale(LC_ALL, "");
    }

    std::string path(const std::string &name) const { return m_dir.file(name); }

    // stdoutPath: where the program's stdout goes instead of a file (a pty, say).
    // setUp: shell commands run before displayctl takes the shell's place.
    Outcome run(std::vector<std::string> args, const std::string &stdoutPath = {},
                const std::string &setUp = {}) const
    {
        args.insert(args.begin(), DISPLAYCTL_PATH);
        if (!setUp.empty())
            args.insert(args.begin(), {"/bin/sh", "-c", setUp + "; exec \"$0\" \"$@\""});
        const std::string out = stdoutPath.empty() ? path("stdout") : stdoutPath;
        const std::string err = path("stderr");
        Outcome result;
        const pid_t pid = startProcess(args, {out}, {err});
        if (pid >= 0)
            result.status = waitForExit(pid);
        result.out = stdoutPath.empty() ? read(out) : std::string();
        result.err = read(err);
        return result;
    }

    static std::string read(const std::string &file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    TempDir m_dir{"displayctl"};
};

// A device that the emulator's options make faulty, and what the operator is
// told of it (send-text and send-image alike).
struct DeviceFault {
    const char *name;
    std::vector<std::string> emulatorArgs;
    const char *inStderr;
};
