#pragma once

#include <string>
#include <string_view>

// Names and texts travel through the program as UTF-8; Windows takes and
// gives them as UTF-16 in wchar_t. On other systems wchar_t holds UTF-32, so
// the same two functions serve there and are tested there too.
//
// Bytes that are not UTF-8, and lone surrogates on the way back, become
// U+FFFD, one for each maximal part that can't be read (Unicode 15.0, 3.9,
// "U+FFFD Substitution of Maximal Subparts"), as the system's own
// conversions do: a name is never cut short at a bad byte.
std::wstring wideOf(std::string_view utf8);
std::string utf8Of(std::wstring_view wide);
