#include "i18n.h"
#include "user_locale.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <windows.h>

namespace {

std::string utf8(const wchar_t *text, int size)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string result(std::size_t(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, size, result.data(), bytes, nullptr, nullptr);
    return result;
}

bool set(const char *variable)
{
    const char *value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

} // namespace

namespace i18n {

// Numbers from the user's regional settings. Texts from the language the
// user chose for Windows itself (GetUserDefaultUILanguage), unless one of
// gettext's variables names one: gettext reads LANGUAGE first, so the
// Windows language goes there as pt_BR, not pt-BR.
void adoptUserLocale()
{
    std::setlocale(LC_ALL, "");
    if (set("LANGUAGE") || set("LC_ALL") || set("LC_MESSAGES") || set("LANG"))
        return;
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const LCID language = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    if (LCIDToLocaleName(language, name, LOCALE_NAME_MAX_LENGTH, 0) <= 0)
        return;
    std::string gettextName = utf8(name, -1);
    gettextName.pop_back(); // the terminating zero
    for (char &c : gettextName)
        if (c == '-')
            c = '_';
    _putenv_s("LANGUAGE", gettextName.c_str());
}

std::string executableFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (got == 0)
            return {};
        if (got < path.size()) {
            path.resize(got);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return {};
    return utf8(path.data(), int(slash));
}

} // namespace i18n
