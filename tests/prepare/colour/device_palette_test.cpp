/*
 * Checks that palette colours stay apart once reduced to the device's integer key, and that a
 * picture of few colours converts to indices and back without loss. Collisions are first shown on
 * raw keys, then separateKeys has to remove them while keeping palette order and size. The last
 * test feeds the list from exactColours to indexExactly, whose indices are positions in that list.
 */
#include "colour.h"
#include "device_palette.h"

#include <gtest/gtest.h>

namespace {

int keyOf(const Rgb8 &c)
{
    return colour::deviceKey(c[0], c[1], c[2]);
}

TEST(DevicePalette, RedAndPurpleShareAKey)
{
    // The reason this library exists: the device would show both as red.
    EXPECT_EQ(keyOf({255, 0, 0}), keyOf({170, 0, 255}));
    EXPECT_FALSE(keysDistinct({{255, 0, 0}, {170, 0, 255}}));
    EXPECT_TRUE(keysDistinct({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}));
}

TEST(DevicePalette, SeparateKeysMovesOnlyTheLaterOfACollidingPairAndOnlyALittle)
{
    const std::vector<Rgb8> palette{{255, 0, 0}, {0, 0, 0}, {170, 0, 255}, {3, 0, 0}, {0, 0, 9}};
    const std::vector<Rgb8> separated = separateKeys(palette);
    // Fatal on a mismatch, because the lines below index both lists by the same positions.
    ASSERT_EQ(separated.size(), palette.size());
    EXPECT_TRUE(keysDistinct(separated));
    EXPECT_EQ(separated[0], palette[0]);
    EXPECT_EQ(separated[1], palette[1]);
    EXPECT_EQ(separated[3], palette[3]); // key 27, free when it comes
    // Entry 2 has red's key and entry 4 also finds its key taken, so both must change, yet stay
    // within 1.5 of the original in CIEDE2000.
    for (std::size_t i : {2, 4}) {
        EXPECT_NE(separated[i], palette[i]);
        const auto lab = [](const Rgb8 &c) {
            return colour::linearToCieLab(
                {colour::toLinear(c[0]), colour::toLinear(c[1]), colour::toLinear(c[2])});
        };
        EXPECT_LT(colour::deltaE2000(lab(separated[i]), lab(palette[i])), 1.5f) << i;
    }
}

TEST(DevicePalette, SeparateKeysCopesWithAPaletteOfOneKey)
{
    // One colour 256 times: every entry after the first needs a key of its
    // own, more than the nearest few steps of the colour hold.
    const std::vector<Rgb8> palette(256, Rgb8{128, 128, 128});
    const std::vector<Rgb8> separated = separateKeys(palette);
    // Only distinctness is asked here, with no bound on how far an entry moves.
    EXPECT_TRUE(keysDistinct(separated));
}

TEST(DevicePalette, ExactColoursInOrderOfFirstAppearanceUpToTheLimit)
{
    RgbImage picture(3, 2);
    const std::uint8_t pixels[] = {9, 9, 9, 1, 2, 3, 9, 9, 9, 4, 5, 6, 1, 2, 3, 7, 8, 9};
    picture.pixels.assign(std::begin(pixels), std::end(pixels));
    const auto colours = exactColours(picture);
    ASSERT_TRUE(colours.has_value());
    EXPECT_EQ(*colours, (std::vector<Rgb8>{{9, 9, 9}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
    // The picture has four colours, so a limit of 3 gives no list at all, not a shortened one.
    EXPECT_FALSE(exactColours(picture, 3).has_value());
    const IndexedImage indexed = indexExactly(picture, *colours);
    EXPECT_EQ(indexed.indices, (std::vector<std::uint8_t>{0, 1, 0, 2, 1, 3}));
    EXPECT_EQ(indexed.toRgb(), picture);
}

} // namespace
