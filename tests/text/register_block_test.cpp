/*
 * Checks how textRegisters packs two lines of UTF-8 text into one register block: two Latin-1
 * characters to a register, the first in the high byte, and sixteen registers to a line. One
 * parameterized suite feeds it lines it must accept and compares the whole block. The other feeds
 * it lines it must refuse, and checks which characters it reports and that the block stays as it
 * was.
 */
#include "register_block.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Accepted {
    const char *name;
    std::string line1;
    std::string line2;
    // Registers that are not zero, by index in the block.
    std::vector<std::pair<std::size_t, std::uint16_t>> nonZero;
};

// gtest finds this overload by the argument's type and shows the case's name in messages instead
// of the raw bytes of the struct.
void PrintTo(const Accepted &c, std::ostream *os)
{
    *os << c.name;
}

std::string repeat(const std::string &piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

class AcceptedLines : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedLines, GiveTheRegisters)
{
    const Accepted &c = GetParam();
    // Starts as all zeros, so a register that a case doesn't list must come out as zero.
    TextRegisters expected{};
    for (const auto &[index, value] : c.nonZero)
        expected[index] = value;

    TextRegisters out{};
    // No case expects this value, so a register left unwritten shows up as a mismatch, even where
    // zero is expected.
    out.fill(0xDEAD);
    std::string unsupported;
    ASSERT_TRUE(textRegisters(c.line1, c.line2, &out, &unsupported)) << unsupported;
    EXPECT_EQ(out, expected);
}

// 40 digits "0123456789" x 4: only "01234567890123456789012345678901" goes out.
const std::vector<std::pair<std::size_t, std::uint16_t>> kFortyDigits = {
    {0, 0x3031},  {1, 0x3233},  {2, 0x3435},  {3, 0x3637},  {4, 0x3839},  {5, 0x3031},
    {6, 0x3233},  {7, 0x3435},  {8, 0x3637},  {9, 0x3839},  {10, 0x3031}, {11, 0x3233},
    {12, 0x3435}, {13, 0x3637}, {14, 0x3839}, {15, 0x3031}, {16, 0x5A00}};

// One line's sixteen registers, all holding value.
std::vector<std::pair<std::size_t, std::uint16_t>> wholeLine(std::size_t first, std::uint16_t value)
{
    // wholeLine(16, 0x4142) gives the pairs for indexes 16 to 31, the second line's half of the
    // block.
    std::vector<std::pair<std::size_t, std::uint16_t>> out;
    for (std::size_t k = 0; k < 16; ++k)
        out.emplace_back(first + k, value);
    return out;
}

// "ABC" is 0x41, 0x42, 0x43, which gives 0x4142 and then 0x4300 with a zero low byte. "ç" takes
// two bytes in UTF-8 but is the single Latin-1 byte 0xE7, so alone it gives 0xE700.
INSTANTIATE_TEST_SUITE_P(
    TextRegisters, AcceptedLines,
    testing::Values(
        Accepted{"BothEmpty", "", "", {}}, Accepted{"TwoCharacters", "AB", "", {{0, 0x4142}}},
        Accepted{"OddLengthPadsLowByte", "ABC", "", {{0, 0x4142}, {1, 0x4300}}},
        Accepted{"Latin1AboveAscii", "ç", "", {{0, 0xE700}}},
        Accepted{"LastLatin1Character", "ÿ", "", {{0, 0xFF00}}},
        Accepted{"SecondLineFromRegister16", "", "AB", {{16, 0x4142}}},
        Accepted{"SecondLineFillsToRegister31", "", repeat("AB", 16), wholeLine(16, 0x4142)},
        Accepted{"FortyCharactersKeepThirtyTwo", repeat("0123456789", 4), "Z", kFortyDigits},
        // 40 two-byte characters: the cut counts characters, not bytes.
        Accepted{"CutCountsCharacters", repeat("ç", 40), "", wholeLine(0, 0xE7E7)},
        // What is cut off is never sent, so it can't be refused.
        Accepted{"UnsupportedAfterTheCut", repeat("AB", 16) + "€", "", wholeLine(0, 0x4142)}),
    [](const testing::TestParamInfo<Accepted> &info) { return std::string(info.param.name); });

struct Refused {
    const char *name;
    std::string line1;
    std::string line2;
    // Each distinct character once, in order of first appearance, with a space between them.
    std::string unsupported;
};

void PrintTo(const Refused &c, std::ostream *os)
{
    *os << c.name;
}

class RefusedLines : public testing::TestWithParam<Refused> {};

TEST_P(RefusedLines, NameTheCharactersAndLeaveTheBlockAlone)
{
    const Refused &c = GetParam();
    TextRegisters out{};
    out.fill(0xDEAD);
    std::string unsupported;
    EXPECT_FALSE(textRegisters(c.line1, c.line2, &out, &unsupported));
    EXPECT_EQ(unsupported, c.unsupported);
    // ASSERT ends the test at the first changed register instead of reporting every one.
    for (const std::uint16_t value : out)
        ASSERT_EQ(value, 0xDEAD);
}

// U+FFFD in UTF-8, expected in the report in place of bytes that form no valid character.
const std::string kReplacement = "\xEF\xBF\xBD";

// "A\xFF" and "B" are separate literals because a hex escape swallows every hex digit that
// follows, and B is one. C0 AF is an overlong form of "/", and ED A0 80 encodes the surrogate
// U+D800; UTF-8 allows neither.
INSTANTIATE_TEST_SUITE_P(
    TextRegisters, RefusedLines,
    testing::Values(Refused{"Euro", "Preço 5€", "", "€"},
                    Refused{"FirstOutsideLatin1", "Ā", "", "Ā"},
                    Refused{"EachOnceInOrderOverBothLines", "a😀b€😀", "€ok✓", "😀 € ✓"},
                    Refused{"InvalidByte",
                            "A\xFF"
                            "B",
                            "", kReplacement},
                    Refused{"TruncatedSequence", "ABC\xC3", "", kReplacement},
                    Refused{"Overlong", "\xC0\xAF", "", kReplacement},
                    Refused{"Surrogate", "", "x\xED\xA0\x80", kReplacement},
                    Refused{"StrayContinuation", "\x80", "", kReplacement}),
    [](const testing::TestParamInfo<Refused> &info) { return std::string(info.param.name); });

} // namespace
