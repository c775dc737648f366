#include "i18n.h"
#include "user_locale.h"

#include <clocale>
#include <limits.h>
#include <unistd.h>
#include <vector>

namespace i18n {

void adoptUserLocale()
{
    std::setlocale(LC_ALL, "");
}

std::string executableFolder()
{
    std::vector<char> path(PATH_MAX + 1);
    const ssize_t got = readlink("/proc/self/exe", path.data(), PATH_MAX);
    if (got <= 0)
        return {};
    std::string exe(path.data(), std::size_t(got));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

} // namespace i18n
