/*
 * Looks texts up in the one domain that initTranslations sets after adopting the locale and
 * binding a folder; until that succeeds, tr returns its argument itself.
 */
#include "i18n.h"
#include "user_locale.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// The caller's pointer, not a copy: the string must outlive the calls of tr.
const char *g_domain = nullptr;

// A link to a folder counts, as the catalogue lookup follows it.
bool isFolder(const std::string &path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

namespace i18n {

void initTranslations(const char *domain, const char *relativeLocaleDir)
{
    adoptUserLocale();
    const std::string folder = executableFolder();
    if (folder.empty())
        return;
    std::string dir = folder + "/locale";
    if (!isFolder(dir))
        dir = folder + "/" + relativeLocaleDir;
    if (bindCatalogue(domain, dir))
        g_domain = domain;
}

const char *tr(const char *english)
{
    return g_domain == nullptr ? english : translate(g_domain, english);
}

std::string format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // This pass only measures, and it uses up args, hence the copy.
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (size > 0) {
        // Room for the closing zero: 5 characters need 6, then shrink to 5.
        text.resize(std::size_t(size) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(std::size_t(size));
    }
    va_end(again);
    return text;
}

} // namespace i18n
