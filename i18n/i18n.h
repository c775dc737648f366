#pragma once
// Hides, in i18n_<system>.cpp, where the system says the running program's file is.

#include <string>

// The command-line programs speak the user's language: English texts in the
// source, catalogues (GNU gettext) chosen by LC_ALL, LC_MESSAGES and LANG,
// numbers by LC_NUMERIC. The window's texts are not among them: they are
// Portuguese always.

// Marks an English text for the catalogue where it is defined; i18n::tr
// translates it where it is used.
#define N_(text) text

namespace i18n {

// Takes the locale from the environment and binds `domain` to the catalogues
// in the folder `locale` beside the executable (the build tree), or else
// at relativeLocaleDir from the executable's folder (an install). Without
// a usable catalogue every text stays English.
void initTranslations(const char *domain, const char *relativeLocaleDir);

// The folder of the running program, as the system names its file, or ""
// where the system does not say.
std::string executableFolder();

// The text in the user's language, or the English text itself.
const char *tr(const char *english);

// printf-style formatting of a translated text: translations keep the
// arguments' order and kinds, which msgfmt --check-format verifies.
std::string format(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace i18n
