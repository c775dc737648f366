/*
 * Wraps the C library's gettext, in the order: adopt the locale, bind a domain, look texts up.
 */
#include "i18n.h"
#include "user_locale.h"

#include <clocale>
#include <libintl.h>
#include <limits.h>
#include <unistd.h>
#include <vector>

namespace i18n {

void adoptUserLocale()
{
    std::setlocale(LC_ALL, "");
}

bool bindCatalogue(const char *domain, const std::string &dir)
{
    if (bindtextdomain(domain, dir.c_str()) == nullptr)
        return false;
    // Whatever the locale's own charset, the catalogues' texts go out as UTF-8.
    bind_textdomain_codeset(domain, "UTF-8");
    return true;
}

const char *translate(const char *domain, const char *english)
{
    // Without a translation dgettext returns the english pointer itself.
    return dgettext(domain, english);
}

std::string executableFolder()
{
    std::vector<char> path(PATH_MAX + 1);
    const ssize_t got = readlink("/proc/self/exe", path.data(), PATH_MAX);
    if (got <= 0)
        return {};
    // readlink writes no closing zero, so the length comes from its result.
    std::string exe(path.data(), std::size_t(got));
    const std::size_t slash = exe.rfind('/');
    // /opt/app/tool gives /opt/app.
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

} // namespace i18n
