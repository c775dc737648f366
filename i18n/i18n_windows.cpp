#include "i18n.h"
#include "user_locale.h"
#include "wide_text.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <windows.h>

// Windows has no gettext in its C library: the catalogues (GNU .mo files,
// as msgfmt writes them) are read here, for the first language of
// LANGUAGE, LC_ALL, LC_MESSAGES or LANG that has one, trying pt_BR and then
// pt. Only what dgettext does: no plural forms, which the programs don't use.

namespace {

// One catalogue, whole in memory; its strings sorted by msgfmt, so that a
// lookup is a binary search (GNU gettext manual, "The Format of GNU MO Files").
class Catalogue {
public:
    bool load(const std::string &file)
    {
        std::ifstream in(file, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (m_bytes.size() < 28 || word(0) != 0x950412de)
            return false;
        m_count = word(8);
        m_originals = word(12);
        m_translations = word(16);
        return fits(m_originals, m_count * 8ull) && fits(m_translations, m_count * 8ull);
    }

    const char *find(const char *english) const
    {
        std::uint32_t low = 0, high = m_count;
        while (low < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            const char *original = string(m_originals, middle);
            if (original == nullptr)
                return nullptr;
            const int order = std::strcmp(english, original);
            if (order == 0) {
                const char *translation = string(m_translations, middle);
                return translation != nullptr && *translation != '\0' ? translation : nullptr;
            }
            if (order < 0)
                high = middle;
            else
                low = middle + 1;
        }
        return nullptr;
    }

private:
    std::uint32_t word(std::size_t at) const
    {
        std::uint32_t value = 0;
        std::memcpy(&value, m_bytes.data() + at, 4);
        return value;
    }

    bool fits(std::uint64_t at, std::uint64_t size) const { return at + size <= m_bytes.size(); }

    // The zero-ended string of entry i in the table at offset, or nullptr
    // when the file is damaged there.
    const char *string(std::uint32_t table, std::uint32_t i) const
    {
        const std::uint32_t length = word(table + 8ull * i);
        const std::uint32_t at = word(table + 8ull * i + 4);
        if (!fits(at, std::uint64_t(length) + 1) || m_bytes[at + length] != '\0')
            return nullptr;
        return m_bytes.data() + at;
    }

    std::vector<char> m_bytes;
    std::uint32_t m_count = 0;
    std::uint32_t m_originals = 0;
    std::uint32_t m_translations = 0;
};

std::map<std::string, Catalogue> &catalogues()
{
    static std::map<std::string, Catalogue> bound;
    return bound;
}

// The languages to look for, best first: pt_BR.UTF-8@x gives pt_BR, then pt.
std::vector<std::string> wantedLanguages()
{
    std::string list;
    for (const char *variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            list = value;
            break;
        }
    }
    std::vector<std::string> languages;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string language = list.substr(start, end - start);
        language = language.substr(0, language.find_first_of(".@"));
        if (!language.empty() && language != "C" && language != "POSIX") {
            languages.push_back(language);
            const std::size_t underscore = language.find('_');
            if (underscore != std::string::npos)
                languages.push_back(language.substr(0, underscore));
        }
        start = end + 1;
    }
    return languages;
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
    std::string gettextName = utf8Of(name);
    gettextName.pop_back(); // the terminating zero
    for (char &c : gettextName)
        if (c == '-')
            c = '_';
    _putenv_s("LANGUAGE", gettextName.c_str());
}

bool bindCatalogue(const char *domain, const std::string &dir)
{
    for (const std::string &language : wantedLanguages()) {
        Catalogue catalogue;
        if (catalogue.load(dir + "/" + language + "/LC_MESSAGES/" + domain + ".mo")) {
            catalogues()[domain] = std::move(catalogue);
            return true;
        }
    }
    // No catalogue for the language: the English texts, as gettext gives them.
    catalogues().erase(domain);
    return true;
}

const char *translate(const char *domain, const char *english)
{
    const auto bound = catalogues().find(domain);
    if (bound == catalogues().end())
        return english;
    const char *translation = bound->second.find(english);
    return translation != nullptr ? translation : english;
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
    return utf8Of(std::wstring_view(path.data(), slash));
}

} // namespace i18n
