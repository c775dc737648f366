#include "prepare_handover.h"

#include "displayctl_texts.h"

#include "output.h"

#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kHelperName[] = "displayctl-prepare";

bool isExecutableFile(const std::string &path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Installed, the helper lives in libexec (PREPARE_HELPER_FROM_BINDIR is the
// path there from the folder of displayctl); in the build tree, beside it.
std::string helperPath(const std::string &folder)
{
    if (folder.empty())
        return {};
    for (const std::string &candidate :
         {folder + "/" PREPARE_HELPER_FROM_BINDIR, folder + "/" + kHelperName})
        if (isExecutableFile(candidate))
            return candidate;
    return {};
}

} // namespace

int handOverToPrepare(char **argv)
{
    const std::string folder = i18n::executableFolder();
    const std::string file = helperPath(folder);
    if (file.empty())
        return fail(
            i18n::format(i18n::tr(texts::kPrepareHelperMissing), kHelperName, folder.c_str()));
    std::vector<char *> arguments{const_cast<char *>(kHelperName)};
    for (char **argument = argv + 2; *argument != nullptr; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    execv(file.c_str(), arguments.data());
    return fail("prepare: " + file + ": " + systemReason(errno));
}
