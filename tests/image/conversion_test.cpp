/*
 * Checks convertPicture, which turns a picture with 3 or 4 bytes per pixel into a palette of 256
 * four-byte entries, 1024 bytes in all, followed by one index byte per pixel. Colours are told
 * apart by the key 3 * blue + 7 * green + 9 * red, plus alpha when there are four channels.
 * Hand-made cases fix the exact output, and a slow second implementation, referenceConvert, is
 * compared with it on those and on random pictures. The last tests cover the row callback and
 * refused input.
 */
#include "conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using Entry = std::array<std::uint8_t, 4>; // blue, green, red, alpha

Picture makePicture(int rows, int cols, int channels, std::vector<std::uint8_t> pixels)
{
    return Picture{rows, cols, channels, std::move(pixels)};
}

Entry entryAt(const std::vector<std::uint8_t> &out, std::size_t position)
{
    return {out[4 * position], out[4 * position + 1], out[4 * position + 2], out[4 * position + 3]};
}

// The palette takes the first 1024 bytes, so out must be at least that long; the callers assert
// the size first.
std::vector<std::uint8_t> indicesOf(const std::vector<std::uint8_t> &out)
{
    return {out.begin() + 1024, out.end()};
}

// A 4-channel pixel with the given colour key (0 to 5100).
std::array<std::uint8_t, 4> pixelWithKey(int key)
{
    // Spends the key on the heaviest weight first. Key 15 gives red 1, blue 2 and nothing else;
    // key 5100 takes 255 in all four channels. What the colours cannot express is left for alpha,
    // hence the bound of 255 below.
    const int red = std::min(255, key / 9);
    int rest = key - 9 * red;
    const int green = std::min(255, rest / 7);
    rest -= 7 * green;
    const int blue = std::min(255, rest / 3);
    rest -= 3 * blue;
    EXPECT_LE(rest, 255);
    return {std::uint8_t(blue), std::uint8_t(green), std::uint8_t(red), std::uint8_t(rest)};
}

Picture rowOfKeys(const std::vector<int> &keys)
{
    std::vector<std::uint8_t> pixels;
    for (const int key : keys) {
        const auto pixel = pixelWithKey(key);
        pixels.insert(pixels.end(), pixel.begin(), pixel.end());
    }
    return makePicture(1, int(keys.size()), 4, pixels);
}

// The conversion written the plain way: key lists scanned linearly, the nearest
// key found by looking at every position. Slow, and obviously right.
std::vector<std::uint8_t> referenceConvert(const Picture &p)
{
    std::vector<int> keys;
    std::vector<std::uint8_t> palette;
    const auto keyOf = [&](std::size_t i) {
        const std::uint8_t *px = &p.pixels[i * std::size_t(p.channels)];
        return 3 * px[0] + 7 * px[1] + 9 * px[2] + (p.channels == 4 ? px[3] : 0);
    };
    const std::size_t n = std::size_t(p.rows) * std::size_t(p.cols);
    for (std::size_t i = 0; i < n; ++i) {
        const int key = keyOf(i);
        // An entry belongs to the first pixel with its key, and a later colour with an equal key
        // adds none. Once 256 keys are stored, new ones get no entry and are left to the nearest
        // search.
        if (std::find(keys.begin(), keys.end(), key) == keys.end() && keys.size() < 256) {
            keys.push_back(key);
            const std::uint8_t *px = &p.pixels[i * std::size_t(p.channels)];
            palette.insert(palette.end(),
                           {px[0], px[1], px[2], std::uint8_t(p.channels == 4 ? px[3] : 255)});
        }
    }
    // Fill slots also have key 0 but win no pixel: they exist only when every key in the picture
    // has an entry of its own, and a real key 0 comes earlier in the list.
    while (keys.size() < 256) {
        keys.push_back(0);
        palette.insert(palette.end(), {0, 0, 0, 0});
    }
    for (std::size_t i = 0; i < n; ++i) {
        const int key = keyOf(i);
        std::size_t best = 0;
        for (std::size_t k = 1; k < keys.size(); ++k) {
            // Strictly less, so on a tie the lower position stays.
            if (std::abs(keys[k] - key) < std::abs(keys[best] - key))
                best = k;
        }
        palette.push_back(std::uint8_t(best));
    }
    return palette;
}

void expectZeroFill(const std::vector<std::uint8_t> &out, std::size_t used)
{
    for (std::size_t i = 4 * used; i < 1024; ++i)
        ASSERT_EQ(out[i], 0) << "palette byte " << i;
}

// One small picture and what the conversion must make of it.
struct Case {
    std::string name;
    Picture picture;
    std::vector<Entry> entries; // the used entries; the rest must be zero
    std::vector<std::uint8_t> indices;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Bytes are blue, green, red. Blue 3 and red 1 both give key 9, so the first of them in scan order
// supplies the only entry. Alpha 255 and 128 on the same colour give keys 695 and 568, so two
// entries. A black three-channel pixel has key 0, but its alpha of 255 sets it apart from the zero
// fill.
std::vector<Case> smallCases()
{
    return {
        {"BlueThreeThenRedOneShareKeyNine",
         makePicture(1, 2, 3, {3, 0, 0, 0, 0, 1}),
         {{3, 0, 0, 255}},
         {0, 0}},
        {"RedOneThenBlueThreeShareKeyNine",
         makePicture(1, 2, 3, {0, 0, 1, 3, 0, 0}),
         {{0, 0, 1, 255}},
         {0, 0}},
        {"BlackThreeChannelPixelGetsARealEntry",
         makePicture(2, 2, 3, {10, 20, 30, 0, 0, 0, 0, 0, 0, 10, 20, 30}),
         {{10, 20, 30, 255}, {0, 0, 0, 255}},
         {0, 1, 1, 0}},
        {"SameColourWithTwoAlphasGivesTwoEntries",
         makePicture(1, 3, 4, {10, 20, 30, 255, 10, 20, 30, 128, 10, 20, 30, 255}),
         {{10, 20, 30, 255}, {10, 20, 30, 128}},
         {0, 1, 0}},
        {"FourChannelEntriesKeepTheirAlpha",
         makePicture(2, 1, 4, {1, 2, 3, 0, 4, 5, 6, 7}),
         {{1, 2, 3, 0}, {4, 5, 6, 7}},
         {0, 1}},
        {"ThreeChannelEntriesGetAlpha255",
         makePicture(1, 3, 3, {255, 255, 255, 1, 2, 3, 255, 255, 255}),
         {{255, 255, 255, 255}, {1, 2, 3, 255}},
         {0, 1, 0}},
        {"EntriesInScanOrderRowByRow",
         makePicture(2, 2, 3, {0, 0, 9, 0, 0, 8, 0, 0, 7, 0, 0, 9}),
         {{0, 0, 9, 255}, {0, 0, 8, 255}, {0, 0, 7, 255}},
         {0, 1, 2, 0}},
    };
}

class SmallPictures : public testing::TestWithParam<Case> {};

TEST_P(SmallPictures, GiveTheExpectedPaletteAndIndices)
{
    const Case &c = GetParam();
    const auto out = convertPicture(c.picture);
    ASSERT_EQ(out.size(), 1024 + c.indices.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i)
        EXPECT_EQ(entryAt(out, i), c.entries[i]) << "entry " << i;
    expectZeroFill(out, c.entries.size());
    EXPECT_EQ(indicesOf(out), c.indices);
    // The hand-made output also vouches for the reference that the random test relies on.
    EXPECT_EQ(out, referenceConvert(c.picture));
}

INSTANTIATE_TEST_SUITE_P(Conversion, SmallPictures, testing::ValuesIn(smallCases()),
                         [](const testing::TestParamInfo<Case> &info) { return info.param.name; });

TEST(Conversion, ExactlyTwoHundredFiftySixKeysFillThePalette)
{
    std::vector<std::uint8_t> pixels;
    // The first row brings keys 0, 3, ... 765, all different, and fills the palette without a
    // nearest search; the second repeats them and must find the same entries.
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 256; ++i)
            pixels.insert(pixels.end(), {std::uint8_t(i), 0, 0}); // key 3 * i
    }
    const auto out = convertPicture(makePicture(2, 256, 3, pixels));
    ASSERT_EQ(out.size(), 1024u + 512u);
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(entryAt(out, i), (Entry{std::uint8_t(i), 0, 0, 255}));
        EXPECT_EQ(out[1024 + i], i);
        EXPECT_EQ(out[1024 + 256 + i], i);
    }
}

TEST(Conversion, KeysAfterTheFirst256GoToTheNearestKeyWithTiesToTheLowerPosition)
{
    // Position 0 holds key 20 and position 1 key 10, so a tie at 15 tests the
    // position, not the key. Positions 2 to 255 hold 2000, 2006, ... 3524.
    std::vector<int> keys = {20, 10};
    // Position p from 2 on holds 2000 + 6 * (p - 2), for example 2756 at 128. The even step leaves
    // a key exactly halfway, 3 from either side, to test ties.
    for (int i = 0; i < 254; ++i)
        keys.push_back(2000 + 6 * i);
    const std::vector<int> late = {15, 14, 16, 0, 5100, 2003, 2004, 1000, 2759, 3524, 10};
    keys.insert(keys.end(), late.begin(), late.end());
    const Picture picture = rowOfKeys(keys);

    const auto out = convertPicture(picture);
    ASSERT_EQ(out.size(), 1024 + keys.size());
    const auto indices = indicesOf(out);
    for (std::size_t i = 0; i < 256; ++i)
        EXPECT_EQ(indices[i], i);
    const std::vector<std::uint8_t> expected = {
        0,   // 15: tie between 20 (position 0) and 10 (position 1)
        1,   // 14: nearer 10
        0,   // 16: nearer 20
        1,   // 0: nearest 10
        255, // 5100: nearest 3524, the last
        2,   // 2003: tie between 2000 (position 2) and 2006 (position 3)
        3,   // 2004: nearer 2006
        0,   // 1000: 980 from 20, 1000 from 2000
        128, // 2759: tie between 2756 (position 128) and 2762 (position 129)
        255, // 3524: its own key
        1,   // 10: its own key
    };
    EXPECT_EQ(std::vector<std::uint8_t>(indices.begin() + 256, indices.end()), expected);
    EXPECT_EQ(out, referenceConvert(picture));
}

TEST(Conversion, MatchesThePlainAlgorithmOnRandomPictures)
{
    // A fixed seed gives the same pictures on every run. The colour counts lie on both sides of
    // the 256 limit; with 1000 pixels, at most 1000 of the 5000 colours appear.
    std::mt19937 random(1234);
    for (const int channels : {3, 4}) {
        for (const int colours : {1, 7, 255, 256, 257, 400, 5000}) {
            std::vector<std::uint8_t> pixels;
            const int rows = 20, cols = 50;
            std::vector<std::uint8_t> palette(std::size_t(colours) * std::size_t(channels));
            for (auto &v : palette)
                v = std::uint8_t(random());
            for (int i = 0; i < rows * cols; ++i) {
                const std::size_t c = random() % std::size_t(colours);
                pixels.insert(pixels.end(), palette.begin() + std::ptrdiff_t(c * channels),
                              palette.begin() + std::ptrdiff_t((c + 1) * channels));
            }
            const Picture picture = makePicture(rows, cols, channels, pixels);
            EXPECT_EQ(convertPicture(picture), referenceConvert(picture))
                << channels << " channels, " << colours << " colours";
        }
    }
}

TEST(Conversion, ReportsEveryRowOfTheIndexPassOnceInOrder)
{
    const Picture picture = makePicture(5, 3, 3, std::vector<std::uint8_t>(5 * 3 * 3, 7));
    std::vector<int> rows;
    // One call per row, 0 to 4, shows that building the palette reports nothing and that rows of a
    // single colour are not skipped.
    const auto out = convertPicture(picture, [&rows](int row) { rows.push_back(row); });
    EXPECT_EQ(out.size(), 1024u + 15u);
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Conversion, RefusesPicturesThatAreNotThreeOrFourChannelsOrTooShort)
{
    // The first two have all the bytes their channel count needs, so the count itself is refused;
    // the third needs 1 * 2 * 3 = 6 bytes and has 3. An empty result is the sign of refusal.
    EXPECT_TRUE(convertPicture(makePicture(1, 2, 1, {0, 0})).empty());
    EXPECT_TRUE(convertPicture(makePicture(1, 2, 2, {0, 0, 0, 0})).empty());
    EXPECT_TRUE(convertPicture(makePicture(1, 2, 3, {0, 0, 0})).empty());
}

} // namespace
