#include "wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The wide form as code points, whatever wchar_t's width: a pair of
// surrogates on Windows is one point here.
std::u32string pointsOf(const std::wstring &wide)
{
    std::u32string points;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t unit = char32_t(std::uint32_t(wide[i]));
        if (sizeof(wchar_t) == 2 && unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size()) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (char32_t(wide[i + 1]) - 0xDC00);
            ++i;
        }
        points += unit;
    }
    return points;
}

struct Case {
    const char *name;
    std::string utf8;
    std::u32string points;
};

// Unicode 15.0, 3.9, table 3-8 gives the bad sequences' replacement counts.
const Case kCases[] = {
    {"empty", "", U""},
    {"ascii with a drive", "C:\\fotos\\a.png", U"C:\\fotos\\a.png"},
    {"two-byte letters", "imagem_ação.png", U"imagem_ação.png"},
    {"three bytes", "\xE2\x82\xAC", U"\u20AC"},
    {"beyond the basic plane", "\xF0\x9F\x93\xB7.png", U"\U0001F4F7.png"},
    {"highest point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
    {"lone continuation", "a\x80z", U"a\uFFFDz"},
    {"cut short at the end", "a\xE2\x82", U"a\uFFFD"},
    {"cut short before a letter", "\xE2\x82z", U"\uFFFDz"},
    {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
    {"overlong three bytes", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"not a lead at all", "\xFF", U"\uFFFD"},
    {"a NUL inside", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
};

TEST(WideText, ReadsUtf8AsTheSystemDoes)
{
    for (const Case &c : kCases)
        EXPECT_EQ(pointsOf(wideOf(c.utf8)), c.points) << c.name;
}

TEST(WideText, WellFormedNamesComeBackByteForByte)
{
    for (const Case &c : kCases) {
        const std::wstring wide = wideOf(c.utf8);
        if (c.points.find(U'\uFFFD') != std::u32string::npos)
            continue;
        EXPECT_EQ(utf8Of(wide), c.utf8) << c.name;
    }
}

TEST(WideText, AWideNameOfTheSystemBecomesUtf8)
{
    // As Windows may hand it over: a surrogate pair, and lone halves that a
    // file name may hold but UTF-8 cannot.
    std::wstring wide = L"a";
    if (sizeof(wchar_t) == 2) {
        wide += wchar_t(0xD83D);
        wide += wchar_t(0xDCF7);
    } else {
        wide += wchar_t(0x1F4F7);
    }
    EXPECT_EQ(utf8Of(wide), "a\xF0\x9F\x93\xB7");
    EXPECT_EQ(utf8Of(std::wstring(1, wchar_t(0xD83D)) + L"b"), "\xEF\xBF\xBD"
                                                               "b");
    EXPECT_EQ(utf8Of(std::wstring(1, wchar_t(0xDCF7))), "\xEF\xBF\xBD");
}

} // namespace
