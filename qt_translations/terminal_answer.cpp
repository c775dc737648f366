/*
 * Scans the arguments from left to right and answers the first help or version request, so
 * `--version -h` prints the version.
 */
#include "terminal_answer.h"

#include <cstring>

std::optional<int> answerOnTheTerminal(int argc, char **argv, const char *usage,
                                       const char *version, std::FILE *out)
{
    // Index 0 is the program's name.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, out);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(version, out);
            return 0;
        }
    }
    return std::nullopt;
}
