// Arguments as bytes: what the command line gives is what reaches the system.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ArgumentBytes, EveryByteStringComesBackAsItWasGiven)
{
    struct Case {
        const char *name;
        std::string bytes;
        int escaped; // bytes that are not part of well-formed UTF-8
    };
    // Each byte of a malformed sequence counts by itself: the cut-short 0xE2 0x82 gives 2, and the
    // ".png" after it stays plain text.
    const Case cases[] = {
        {"ascii", "plain/name.png", 0},
        {"two-, three- and four-byte UTF-8", "fotos/ação €😀.png", 0},
        {"a lone 0xFF", "\xff.png", 1},
        {"Latin-1, as older systems wrote names", "a\xe7\xe3o.png", 2},
        {"an overlong slash", "\xc0\xaf", 2},
        {"an encoded surrogate", "\xed\xa0\x80", 3},
        {"past U+10FFFF", "\xf4\x90\x80\x80", 4},
        {"a sequence cut short", "\xe2\x82.png", 2},
        {"a continuation byte alone", "x\x80y", 1},
        {"the largest code point", "\xf4\x8f\xbf\xbf", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString argument = argumentFromBytes(c.bytes);
        EXPECT_EQ(argumentBytes(argument), c.bytes);
        // Escaped bytes are counted as low surrogates from 0xDC80 to 0xDCFF. Valid characters
        // above U+FFFF have a low surrogate too, so a case needs one outside that range: 😀 ends in
        // 0xDE00 and U+10FFFF in 0xDFFF.
        int escaped = 0;
        for (const QChar ch : argument)
            escaped += ch.unicode() >= 0xDC80 && ch.unicode() <= 0xDCFF ? 1 : 0;
        EXPECT_EQ(escaped, c.escaped);
        // Well-formed UTF-8 reads as the text it is.
        if (c.escaped == 0) {
            EXPECT_EQ(argument, QString::fromUtf8(c.bytes));
        }
    }
}

TEST(ArgumentBytes, AllArgumentsOfAProgramComeThrough)
{
    std::string first = "displayctl", second = "\xff\xfe", third = "nome.png";
    // The pointers lead into the three strings, which must outlive the call; the closing null, as
    // in main's argv, is not part of the count.
    char *argv[] = {first.data(), second.data(), third.data(), nullptr};
    const QStringList arguments = argumentsFromBytes(3, argv);
    ASSERT_EQ(arguments.size(), 3);
    EXPECT_EQ(argumentBytes(arguments.at(1)), second);
    EXPECT_EQ(arguments.at(2), QStringLiteral("nome.png"));
}

} // namespace
