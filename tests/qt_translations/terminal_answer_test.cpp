/*
 * Runs answerOnTheTerminal over a table of argument lists and checks both its return value and the
 * exact text it writes. Each case builds its own argv and collects the output in a temporary file,
 * so nothing reaches the real terminal.
 */
#include "terminal_answer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Case {
    const char *name;
    std::vector<std::string> args; // after the program's name
    std::optional<int> status;
    std::string out;
};

// The first of --help, -h and --version answers; anything else, before or
// after, is the program's own, and with neither the window opens (nullopt).
const Case kCases[] = {
    {"nothing", {}, std::nullopt, ""},
    {"help", {"--help"}, 0, "USAGE"},
    {"short help", {"-h"}, 0, "USAGE"},
    {"version", {"--version"}, 0, "VERSION"},
    {"a file before the version", {"picture.png", "--version"}, 0, "VERSION"},
    {"the first that asks", {"--version", "--help"}, 0, "VERSION"},
    {"other options", {"--print-saved", "--over", "12", "picture.png"}, std::nullopt, ""},
    {"near misses", {"-help", "--Version", "--help=1", "-hv"}, std::nullopt, ""},
};

TEST(TerminalAnswer, AnswersHelpAndVersionAndLeavesTheRest)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        // These strings own the characters argv points to, so the list must be complete before the
        // pointers are taken: growing it could move them.
        std::vector<std::string> strings = {"program"};
        strings.insert(strings.end(), c.args.begin(), c.args.end());
        std::vector<char *> argv;
        for (std::string &s : strings)
            argv.push_back(s.data());
        std::FILE *out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(answerOnTheTerminal(int(argv.size()), argv.data(), "USAGE", "VERSION", out),
                  c.status);
        // Going back to the start is also what allows a stream just written to be read.
        std::rewind(out);
        // Room for 63 characters, well above the longest expected text, so extra output such as a
        // newline would show as a difference.
        char buffer[64] = {};
        const std::size_t read = std::fread(buffer, 1, sizeof buffer - 1, out);
        std::fclose(out);
        EXPECT_EQ(std::string(buffer, read), c.out);
    }
}

} // namespace
