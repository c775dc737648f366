#include "i18n.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <libintl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char *g_domain = nullptr;

bool isFolder(const std::string &path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

namespace i18n {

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

void initTranslations(const char *domain, const char *relativeLocaleDir)
{
    // A locale that does not exist leaves "C", whose texts are the English ones.
    std::setlocale(LC_ALL, "");
    const std::string folder = executableFolder();
    if (folder.empty())
        return;
    std::string dir = folder + "/locale";
    if (!isFolder(dir))
        dir = folder + "/" + relativeLocaleDir;
    if (bindtextdomain(domain, dir.c_str()) == nullptr)
        return;
    // Whatever the locale's own charset, the catalogues' texts go out as UTF-8.
    bind_textdomain_codeset(domain, "UTF-8");
    g_domain = domain;
}

const char *tr(const char *english)
{
    return g_domain == nullptr ? english : dgettext(g_domain, english);
}

std::string format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (size > 0) {
        text.resize(std::size_t(size) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(std::size_t(size));
    }
    va_end(again);
    return text;
}

} // namespace i18n
