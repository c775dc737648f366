#pragma once

#include <cstdio>
#include <optional>

// What a program with a window answers on the terminal, without a window:
// -h or --help writes `usage`, --version writes `version` (the program's name,
// its version and a newline), both to `out`; the status to end with, or
// nullopt when neither is asked and the window is to open. Any other argument
// is left to the program.
std::optional<int> answerOnTheTerminal(int argc, char **argv, const char *usage,
                                       const char *version, std::FILE *out = stdout);
