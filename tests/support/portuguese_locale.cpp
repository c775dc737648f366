#include "portuguese_locale.h"

#include <cstdlib>

void usePortugueseLocale()
{
    setenv("LOCPATH", TEST_LOCALES, 1);
    setenv("LC_ALL", "pt_BR.UTF-8", 1);
    // LANGUAGE would pick a catalogue over LC_ALL's.
    unsetenv("LANGUAGE");
}

namespace {

const bool g_portuguese = [] {
    usePortugueseLocale();
    return true;
}();

} // namespace
