#include "prepare_handover.h"

#include "displayctl_texts.h"

#include "output.h"

#include <string>
#include <vector>

namespace {

const char kHelperName[] = "displayctl-prepare";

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
    const int error = runInstead(file, arguments.data());
    return fail("prepare: " + file + ": " + systemReason(error));
}
