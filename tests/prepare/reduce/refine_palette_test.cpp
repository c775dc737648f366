#include "colour.h"
#include "refine_palette.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Eight flat colours in bands, light and dark, grey and saturated.
const std::vector<Rgb8> kBands{{0, 0, 0},     {250, 250, 250}, {200, 30, 40},  {20, 180, 60},
                               {30, 40, 210}, {120, 120, 120}, {240, 200, 20}, {10, 12, 30}};

RgbImage banded()
{
    RgbImage picture(64, 16);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            std::copy_n(kBands[std::size_t(x / 8)].data(), 3, picture.at(x, y));
    return picture;
}

Rgb8 shifted(const Rgb8 &c, int dr, int dg, int db)
{
    return {std::uint8_t(std::clamp(c[0] + dr, 0, 255)),
            std::uint8_t(std::clamp(c[1] + dg, 0, 255)),
            std::uint8_t(std::clamp(c[2] + db, 0, 255))};
}

bool holds(const std::vector<Rgb8> &palette, const Rgb8 &c)
{
    return std::find(palette.begin(), palette.end(), c) != palette.end();
}

struct RefineCase {
    const char *name;
    std::vector<Rgb8> start;
};

class RefinePalette : public testing::TestWithParam<RefineCase> {};

// Each start can reach a palette with no error at all: the refinement must
// find every colour of the picture exactly, to the byte, and keep the size.
TEST_P(RefinePalette, FindsTheExactColoursOfAPictureWithFewColours)
{
    std::vector<Rgb8> palette = GetParam().start;
    refinePalette(banded(), palette);
    ASSERT_EQ(palette.size(), GetParam().start.size());
    for (const Rgb8 &c : kBands)
        EXPECT_TRUE(holds(palette, c)) << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
}

std::vector<Rgb8> nearlyRight()
{
    std::vector<Rgb8> start;
    for (std::size_t i = 0; i < kBands.size(); ++i)
        start.push_back(shifted(kBands[i], 5, -4, i % 2 ? 3 : -3));
    return start;
}

// Two colours start on one band, none near the grey: a colour must move
// across the palette to where it is missing.
std::vector<Rgb8> oneMisplaced()
{
    std::vector<Rgb8> start = kBands;
    start[5] = shifted(kBands[2], 2, 2, 2);
    return start;
}

// Twice as many colours as the picture has, several of them serving nobody.
std::vector<Rgb8> tooMany()
{
    std::vector<Rgb8> start = nearlyRight();
    for (int i = 0; i < 8; ++i)
        start.push_back({std::uint8_t(i * 30), 128, std::uint8_t(255 - i * 30)});
    return start;
}

INSTANTIATE_TEST_SUITE_P(Starts, RefinePalette,
                         testing::Values(RefineCase{"NearlyRight", nearlyRight()},
                                         RefineCase{"OneMisplaced", oneMisplaced()},
                                         RefineCase{"TooMany", tooMany()}),
                         [](const testing::TestParamInfo<RefineCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(RefinePaletteEdges, OneColourGoesToTheMedianOfThePicture)
{
    // Three quarters grey and a quarter white: a median, unlike a mean, stays
    // on the grey that most pixels have.
    RgbImage picture(8, 4);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t v = x < 6 ? 100 : 255;
            std::fill_n(picture.at(x, y), 3, v);
        }
    std::vector<Rgb8> palette{{0, 0, 0}};
    refinePalette(picture, palette);
    ASSERT_EQ(palette.size(), 1u);
    EXPECT_LT(palette[0][1], 120) << int(palette[0][1]); // a mean would be about 136
    EXPECT_GE(palette[0][1], 100);

    std::vector<Rgb8> none;
    refinePalette(picture, none);
    EXPECT_TRUE(none.empty());
}

} // namespace
