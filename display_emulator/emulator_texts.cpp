/*
 * Turns a LineFailure into one translated sentence: the step picks the words, and the system's
 * reason for the errno value follows a colon.
 */
#include "emulator_texts.h"

#include <cstring>

std::string lineFailureText(const LineFailure &failure)
{
    std::string what;
    // No default: a step without words fails the build.
    switch (failure.step) {
    case LineFailure::Step::Open:
        what = i18n::format(i18n::tr(texts::kCannotOpen), failure.path.c_str());
        break;
    case LineFailure::Step::SetUp:
        what = i18n::format(i18n::tr(texts::kCannotSetUp), failure.path.c_str());
        break;
    case LineFailure::Step::CreatePty:
        what = i18n::tr(texts::kCannotCreatePty);
        break;
    case LineFailure::Step::NamePty:
        what = i18n::tr(texts::kCannotNamePty);
        break;
    }
    // ENOENT from opening /dev/x gives "cannot open /dev/x: No such file or directory" in English.
    return what + ": " + std::strerror(failure.error);
}
