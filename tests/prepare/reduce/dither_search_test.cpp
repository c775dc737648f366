#include "colour.h"
#include "dither_search.h"
#include "lab_palette.h"
#include "quality.h"
#include "quantize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 96, kHeight = 48;

void set(RgbImage &p, int x, int y, int r, int g, int b)
{
    p.at(x, y)[0] = std::uint8_t(std::clamp(r, 0, 255));
    p.at(x, y)[1] = std::uint8_t(std::clamp(g, 0, 255));
    p.at(x, y)[2] = std::uint8_t(std::clamp(b, 0, 255));
}

RgbImage drawn(const std::function<void(RgbImage &, int, int)> &draw)
{
    RgbImage picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            draw(picture, x, y);
    return picture;
}

// The palette in the forms the search takes, kept alive together.
struct Forms {
    std::vector<colour::Rgb> linear;
    std::vector<colour::Lab> lab;
    LabPalette sorted;

    explicit Forms(const std::vector<Rgb8> &palette) : sorted(labOf(palette, linear, lab)) {}

    static std::vector<colour::Lab> labOf(const std::vector<Rgb8> &palette,
                                          std::vector<colour::Rgb> &linear,
                                          std::vector<colour::Lab> &lab)
    {
        for (const Rgb8 &c : palette) {
            linear.push_back(
                {colour::toLinear(c[0]), colour::toLinear(c[1]), colour::toLinear(c[2])});
            lab.push_back(colour::linearToCieLab(linear.back()));
        }
        return lab;
    }
    SearchPalette view() const { return {linear, lab, sorted}; }
};

struct SearchCase {
    const char *name;
    std::function<void(RgbImage &, int, int)> draw;
    int colours;
};

void PrintTo(const SearchCase &c, std::ostream *out)
{
    *out << c.name;
}

class DitherSearch : public testing::TestWithParam<SearchCase> {};

// Started from every pixel at its nearest colour (the least per-pixel error
// there is, and the largest blurred one), the search must trade a little of
// the first for more of the second, as the figures that prepare prints
// measure them (not the search's own estimates): the blurred error falls by
// at least 5 %, and the sum that the search weighs in texture (the per-pixel
// figure plus 0.25 times the blurred one) falls too.
TEST_P(DitherSearch, TradesSomePerPixelErrorForMoreBlurredError)
{
    const RgbImage picture = drawn(GetParam().draw);
    const std::vector<Rgb8> palette = quantizePalette(picture, GetParam().colours);
    ASSERT_FALSE(palette.empty());
    IndexedImage out = remap(picture, palette, 0.0f);
    const Difference before = difference(picture, out.toRgb());
    const Forms forms(palette);
    searchDither(picture, forms.view(), std::vector<float>(picture.pixelCount(), 0.2f), 0.2f, 0.2f,
                 out.indices);
    const Difference after = difference(picture, out.toRgb());
    EXPECT_LT(after.blurred, 0.95 * before.blurred);
    EXPECT_LT(after.perPixel + 0.25 * after.blurred, before.perPixel + 0.25 * before.blurred);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, DitherSearch,
    testing::Values(SearchCase{"GreyRamp",
                               [](RgbImage &p, int x, int y) {
                                   const int v = 40 + x * 160 / kWidth;
                                   set(p, x, y, v, v, v);
                               },
                               6},
                    SearchCase{"ColourGradient",
                               [](RgbImage &p, int x, int y) {
                                   set(p, x, y, 30 + x * 2, 200 - y * 3, 90 + (x + y));
                               },
                               12},
                    SearchCase{"SkyWithGrain",
                               [](RgbImage &p, int x, int y) {
                                   const int grain = int((x * 7919 + y * 104729) % 7) - 3;
                                   set(p, x, y, 60 + y * 3 + grain, 90 + y * 2 + grain,
                                       200 - y + grain);
                               },
                               8}),
    [](const testing::TestParamInfo<SearchCase> &info) { return std::string(info.param.name); });

// A pixel of strength 0 keeps its colour whatever its neighbours do, and a
// picture whose every pixel is already a palette colour is left as it is:
// any change would cost both figures.
TEST(DitherSearch, LeavesFixedPixelsAndExactPicturesAlone)
{
    const std::vector<Rgb8> palette{{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {200, 40, 30}};
    const Forms forms(palette);
    std::mt19937 random(3);

    RgbImage exact(kWidth, kHeight);
    std::vector<std::uint8_t> indices(exact.pixelCount());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = std::uint8_t(random() % palette.size());
        std::copy_n(palette[indices[i]].data(), 3, exact.pixels.data() + 3 * i);
    }
    std::vector<std::uint8_t> searched = indices;
    searchDither(exact, forms.view(), std::vector<float>(exact.pixelCount(), 0.6f), 0.2f, 0.6f,
                 searched);
    EXPECT_EQ(searched, indices);

    // A mid grey between black and white: free pixels would dither it, fixed
    // ones (every other column) keep the black they were given.
    const RgbImage grey = drawn([](RgbImage &p, int x, int y) { set(p, x, y, 90, 90, 90); });
    std::vector<float> strength(grey.pixelCount(), 0.2f);
    std::vector<std::uint8_t> start(grey.pixelCount(), 0);
    for (std::size_t i = 0; i < start.size(); i += 2)
        strength[i] = 0;
    std::vector<std::uint8_t> result = start;
    searchDither(grey, forms.view(), strength, 0.2f, 0.6f, result);
    int freeChanged = 0;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (strength[i] == 0)
            EXPECT_EQ(result[i], start[i]) << i;
        else
            freeChanged += result[i] != start[i];
    }
    EXPECT_GT(freeChanged, 0);
}

} // namespace
