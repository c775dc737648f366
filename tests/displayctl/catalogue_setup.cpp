// The parts speak as displayctl does: Brazilian Portuguese, from the
// catalogue the build made.
#include "i18n.h"
#include "portuguese_locale.h"

namespace {

const bool g_translated = [] {
    // Before the catalogue is bound, whichever file's set-up runs first.
    usePortugueseLocale();
    i18n::initTranslations("displayctl", LOCALE_FROM_TEST);
    return true;
}();

} // namespace
