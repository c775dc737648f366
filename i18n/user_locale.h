#pragma once
// Hides where the system keeps the user's language.

namespace i18n {

// Takes the locale, for texts and numbers, from where the system keeps the
// user's choice: LC_ALL, LC_MESSAGES, LC_NUMERIC and LANG on POSIX systems.
// A locale that does not exist leaves "C", whose texts are the English ones.
void adoptUserLocale();

} // namespace i18n
