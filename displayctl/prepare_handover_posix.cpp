/*
 * Tests a file and runs it in this process's place; stat follows links, so a link to a program
 * counts.
 */
#include "prepare_handover.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool isExecutableFile(const std::string &path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

int runInstead(const std::string &file, char **arguments)
{
    execv(file.c_str(), arguments);
    return errno;
}
