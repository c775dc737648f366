#pragma once

// The test and every program it starts run under Brazilian Portuguese, from
// the locales the suite compiled (LOCPATH), whatever the machine's locale.
// Called before main by linking portuguese_locale.cpp; calling it again does
// no harm.
void usePortugueseLocale();
