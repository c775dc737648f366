#pragma once
// Hides where the system keeps the user's language, and who reads the catalogues.

#include <string>

namespace i18n {

// Takes the locale, for texts and numbers, from where the system keeps the
// user's choice: LC_ALL, LC_MESSAGES, LC_NUMERIC and LANG on POSIX systems.
// A locale that does not exist leaves "C", whose texts are the English ones.
void adoptUserLocale();

// Binds domain to the catalogues under dir (LANG/LC_MESSAGES/domain.mo) for
// the locale adopted; false when the binding fails.
bool bindCatalogue(const char *domain, const std::string &dir);

// english in the user's language from domain's catalogue, UTF-8 whatever the
// locale's own charset, or english itself.
const char *translate(const char *domain, const char *english);

} // namespace i18n
