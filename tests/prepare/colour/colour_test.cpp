#include "colour.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Pairs from the test data of Sharma, Wu and Dalal, "The CIEDE2000
// color-difference formula: implementation notes, supplementary test data and
// mathematical observations" (2005), chosen to cross the hue wrap-around, the
// achromatic case and the blue rotation term.
struct DeltaECase {
    colour::Lab first;
    colour::Lab second;
    float expected;
};

class DeltaE2000 : public testing::TestWithParam<DeltaECase> {};

TEST_P(DeltaE2000, MatchesPublishedValue)
{
    const DeltaECase &c = GetParam();
    EXPECT_NEAR(colour::deltaE2000(c.first, c.second), c.expected, 1e-3f);
    EXPECT_NEAR(colour::deltaE2000(c.second, c.first), c.expected, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    SharmaWuDalal, DeltaE2000,
    testing::Values(
        DeltaECase{{50.0f, 2.6772f, -79.7751f}, {50.0f, 0.0f, -82.7485f}, 2.0425f},
        DeltaECase{{50.0f, 3.1571f, -77.2803f}, {50.0f, 0.0f, -82.7485f}, 2.8615f},
        DeltaECase{{50.0f, 0.0f, 0.0f}, {50.0f, -1.0f, 2.0f}, 2.3669f},
        DeltaECase{{50.0f, 2.49f, -0.001f}, {50.0f, -2.49f, 0.0009f}, 7.1792f},
        DeltaECase{{50.0f, 2.5f, 0.0f}, {73.0f, 25.0f, -18.0f}, 27.1492f},
        DeltaECase{{50.0f, 2.5f, 0.0f}, {56.0f, -27.0f, -3.0f}, 31.9030f},
        DeltaECase{{60.2574f, -34.0099f, 36.2677f}, {60.4626f, -34.1751f, 39.4387f}, 1.2644f},
        DeltaECase{{22.7233f, 20.0904f, -46.694f}, {23.0331f, 14.973f, -42.5619f}, 2.0373f},
        DeltaECase{{2.0776f, 0.0795f, -1.135f}, {0.9033f, -0.0636f, -0.5514f}, 0.9082f}));

TEST(Colour, EveryByteSurvivesTheTripToLinearLight)
{
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(colour::toSrgb(colour::toLinear(std::uint8_t(v))), v);
}

TEST(Colour, CieLabRoundTripsAndWhiteIsOneHundred)
{
    const colour::Lab white = colour::linearToCieLab({1.0f, 1.0f, 1.0f});
    EXPECT_NEAR(white[0], 100.0f, 1e-3f);
    EXPECT_NEAR(white[1], 0.0f, 1e-2f);
    EXPECT_NEAR(white[2], 0.0f, 1e-2f);
    const colour::Rgb orange{0.8f, 0.3f, 0.05f};
    const colour::Rgb back = colour::cieLabToLinear(colour::linearToCieLab(orange));
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(back[k], orange[k], 1e-4f);
}

// sRGB bytes in red, green, blue order: the published CIELAB of sRGB's
// primaries and white (D65), to within the rounding of the published values.
TEST(Colour, BytesGiveThePublishedCieLabOfThePrimaries)
{
    struct Case {
        const char *name;
        std::uint8_t red, green, blue;
        colour::Lab lab;
    };
    const Case cases[] = {
        {"red", 255, 0, 0, {53.24f, 80.09f, 67.20f}},
        {"green", 0, 255, 0, {87.73f, -86.18f, 83.18f}},
        {"blue", 0, 0, 255, {32.30f, 79.19f, -107.86f}},
        {"white", 255, 255, 255, {100.0f, 0.0f, 0.0f}},
        {"black", 0, 0, 0, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint8_t bytes[3] = {c.red, c.green, c.blue};
        const colour::Rgb linear = colour::linearOf(bytes);
        EXPECT_EQ(linear[0], colour::toLinear(c.red));
        EXPECT_EQ(linear[2], colour::toLinear(c.blue));
        const colour::Lab lab = colour::cieLabOf(c.red, c.green, c.blue);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(lab[k], c.lab[k], 0.05f);
    }
}

TEST(Colour, LocalFormAgreesWithCieDe2000NearTheColour)
{
    // Greys (where the form's axes are arbitrary), the blues of the rotation
    // term, saturated and dark colours, each with differences along and
    // across its hue and in lightness.
    const colour::Lab centres[] = {{50.0f, 0.0f, 0.0f},    {5.0f, 0.3f, -0.2f},
                                   {40.0f, 10.0f, -60.0f}, {55.0f, 70.0f, 50.0f},
                                   {85.0f, -20.0f, 80.0f}, {30.0f, -40.0f, 10.0f}};
    const colour::Lab steps[] = {{1.0f, 0.0f, 0.0f},
                                 {0.0f, 1.5f, 0.0f},
                                 {0.0f, 0.0f, -1.5f},
                                 {0.7f, 1.0f, 1.0f},
                                 {-1.0f, -1.0f, 0.5f}};
    for (const colour::Lab &centre : centres) {
        const colour::LocalDeltaE form = colour::localDeltaE2000(centre);
        EXPECT_FLOAT_EQ(form.squared(centre, centre), 0.0f);
        for (const colour::Lab &step : steps) {
            const colour::Lab other{centre[0] + step[0], centre[1] + step[1], centre[2] + step[2]};
            const float exact = colour::deltaE2000(other, centre);
            EXPECT_NEAR(std::sqrt(form.squared(other, centre)), exact, 0.1f * exact)
                << centre[0] << " " << centre[1] << " " << centre[2] << " + " << step[0] << " "
                << step[1] << " " << step[2];
        }
    }
}

// The derivative against central differences of linearToCieLab itself, on
// each side of the knee near black where CIELAB turns from a cube root to a
// straight line, and on greys, saturated primaries and a near-white.
TEST(Colour, CieLabDerivativeFollowsCieLab)
{
    const colour::Rgb colours[] = {{0.0f, 0.0f, 0.0f},   {0.002f, 0.003f, 0.001f},
                                   {0.2f, 0.2f, 0.2f},   {0.9f, 0.05f, 0.05f},
                                   {0.05f, 0.1f, 0.85f}, {0.95f, 0.9f, 0.97f}};
    constexpr float kStep = 1e-4f;
    for (const colour::Rgb &c : colours) {
        const std::array<colour::Lab, 3> columns = colour::cieLabDerivative(c);
        for (std::size_t k = 0; k < 3; ++k) {
            colour::Rgb up = c, down = c;
            up[k] += kStep;
            down[k] = std::max(0.0f, down[k] - kStep);
            const colour::Lab high = colour::linearToCieLab(up), low = colour::linearToCieLab(down);
            for (std::size_t m = 0; m < 3; ++m) {
                const float expected = (high[m] - low[m]) / (up[k] - down[k]);
                EXPECT_NEAR(columns[k][m], expected, 0.02f * std::abs(expected) + 0.5f)
                    << c[0] << " " << c[1] << " " << c[2] << " channel " << k << " lab " << m;
            }
        }
    }
}

} // namespace
