/*
 * Converts colours between sRGB, linear light and CIELAB and measures the CIEDE2000 difference of
 * two Lab colours. The byte overload of toLinear reads a 256-entry table by index and toSrgb
 * searches the same table by value, so bytes survive the round trip. Lab conversions pass through
 * XYZ relative to the D65 white. The table is the one shared state, built on first use and
 * constant afterwards, so calls may come in any order.
 */
#include "colour.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace colour {

namespace {

// The branches meet at 0.04045, where both give about 0.0031, so the curve has no visible jump and
// the table made from it stays sorted.
float decode(float unit)
{
    return unit <= 0.04045f ? unit / 12.92f : std::pow((unit + 0.055f) / 1.055f, 2.4f);
}

std::array<float, 256> makeLinearTable()
{
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[std::size_t(i)] = decode(float(i) / 255.0f);
    return table;
}

const std::array<float, 256> &linearTable()
{
    static const std::array<float, 256> table = makeLinearTable();
    return table;
}

// D65 white of sRGB, Y = 1.
constexpr float kWhiteX = 0.95047f;
constexpr float kWhiteZ = 1.08883f;

float labF(float t)
{
    // At the cube of kDelta, about 0.00886, both branches give 6/29, so L has no step near black.
    constexpr float kDelta = 6.0f / 29.0f;
    return t > kDelta * kDelta * kDelta ? std::cbrt(t)
                                        : t / (3.0f * kDelta * kDelta) + 4.0f / 29.0f;
}

} // namespace

float toLinear(std::uint8_t value)
{
    return linearTable()[value];
}

float toLinear(float srgb)
{
    return decode(std::clamp(srgb, 0.0f, 255.0f) / 255.0f);
}

std::uint8_t toSrgb(float linear)
{
    // The nearest byte is found in the table, so that toSrgb(toLinear(v)) == v
    // whatever the rounding of the power functions.
    const std::array<float, 256> &table = linearTable();
    // The search needs an ascending table and finds the first entry not below linear. The two ends
    // are handled apart because they lack a neighbour on one side; between neighbours a tie goes
    // to the darker byte.
    const auto above = std::lower_bound(table.begin(), table.end(), linear);
    if (above == table.begin())
        return 0;
    if (above == table.end())
        return 255;
    const auto below = above - 1;
    const auto nearest = (linear - *below) <= (*above - linear) ? below : above;
    return std::uint8_t(nearest - table.begin());
}

Lab linearToCieLab(const Rgb &c)
{
    const float x = 0.4124564f * c[0] + 0.3575761f * c[1] + 0.1804375f * c[2];
    const float y = 0.2126729f * c[0] + 0.7151522f * c[1] + 0.0721750f * c[2];
    const float z = 0.0193339f * c[0] + 0.1191920f * c[1] + 0.9503041f * c[2];
    const float fx = labF(x / kWhiteX), fy = labF(y), fz = labF(z / kWhiteZ);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

Rgb cieLabToLinear(const Lab &lab)
{
    const auto inverse = [](float f) {
        constexpr float kDelta = 6.0f / 29.0f;
        return f > kDelta ? f * f * f : 3.0f * kDelta * kDelta * (f - 4.0f / 29.0f);
    };
    const float fy = (lab[0] + 16.0f) / 116.0f;
    const float x = kWhiteX * inverse(fy + lab[1] / 500.0f);
    const float y = inverse(fy);
    const float z = kWhiteZ * inverse(fy - lab[2] / 200.0f);
    const Rgb rgb{3.2404542f * x - 1.5371385f * y - 0.4985314f * z,
                  -0.9692660f * x + 1.8760108f * y + 0.0415560f * z,
                  0.0556434f * x - 0.2040259f * y + 1.0572252f * z};
    // Lab can hold colours that sRGB cannot. Each channel is cut on its own, so such a colour does
    // not come back unchanged.
    return {std::clamp(rgb[0], 0.0f, 1.0f), std::clamp(rgb[1], 0.0f, 1.0f),
            std::clamp(rgb[2], 0.0f, 1.0f)};
}

float deltaE2000(const Lab &first, const Lab &second)
{
    constexpr float k25To7 = 6103515625.0f; // 25^7
    constexpr float kToDegrees = 180.0f / std::numbers::pi_v<float>;
    constexpr float kToRadians = std::numbers::pi_v<float> / 180.0f;
    const auto pow7 = [](float v) {
        const float v2 = v * v, v3 = v2 * v;
        return v3 * v3 * v;
    };
    const float l1 = first[0], a1 = first[1], b1 = first[2];
    const float l2 = second[0], a2 = second[1], b2 = second[2];
    const float meanC7 = pow7((std::hypot(a1, b1) + std::hypot(a2, b2)) / 2.0f);
    // g falls from 0.5 for greys towards 0 for strong colours; a mean chroma of 25 gives about
    // 0.146.
    const float g = 0.5f * (1.0f - std::sqrt(meanC7 / (meanC7 + k25To7)));
    const float ap1 = (1.0f + g) * a1, ap2 = (1.0f + g) * a2;
    const float cp1 = std::hypot(ap1, b1), cp2 = std::hypot(ap2, b2);
    const auto hue = [&](float b, float ap) {
        if (b == 0.0f && ap == 0.0f)
            return 0.0f;
        const float h = std::atan2(b, ap) * kToDegrees;
        return h < 0.0f ? h + 360.0f : h;
    };
    const float hp1 = hue(b1, ap1), hp2 = hue(b2, ap2);
    // A grey has no hue: with one in the pair the hue difference stays 0 and the mean hue is the
    // plain sum, which is the other colour's hue.
    const bool bothChromatic = cp1 * cp2 != 0.0f;

    float dh = 0.0f;
    if (bothChromatic) {
        // The shorter way round the circle counts: from 350 to 10 degrees the raw -340 becomes 20.
        dh = hp2 - hp1;
        if (dh > 180.0f)
            dh -= 360.0f;
        else if (dh < -180.0f)
            dh += 360.0f;
    }
    const float dL = l2 - l1;
    const float dC = cp2 - cp1;
    const float dH = 2.0f * std::sqrt(cp1 * cp2) * std::sin(dh * kToRadians / 2.0f);

    const float meanL = (l1 + l2) / 2.0f;
    const float meanCp = (cp1 + cp2) / 2.0f;
    float meanH = hp1 + hp2;
    if (bothChromatic) {
        // The mean must lie on the short arc: 350 and 10 give 0, while 350 and 4 give 357.
        if (std::abs(hp1 - hp2) <= 180.0f)
            meanH /= 2.0f;
        else if (hp1 + hp2 < 360.0f)
            meanH = (meanH + 360.0f) / 2.0f;
        else
            meanH = (meanH - 360.0f) / 2.0f;
    }
    const float h = meanH * kToRadians;
    const float t = 1.0f - 0.17f * std::cos(h - 30.0f * kToRadians) + 0.24f * std::cos(2.0f * h) +
                    0.32f * std::cos(3.0f * h + 6.0f * kToRadians) -
                    0.20f * std::cos(4.0f * h - 63.0f * kToRadians);
    const float rotation = (meanH - 275.0f) / 25.0f;
    const float dTheta = 30.0f * std::exp(-rotation * rotation);
    const float meanCp7 = pow7(meanCp);
    const float rc = 2.0f * std::sqrt(meanCp7 / (meanCp7 + k25To7));
    const float lOffset = (meanL - 50.0f) * (meanL - 50.0f);
    const float sl = 1.0f + 0.015f * lOffset / std::sqrt(20.0f + lOffset);
    const float sc = 1.0f + 0.045f * meanCp;
    const float sh = 1.0f + 0.015f * meanCp * t;
    const float rt = -std::sin(2.0f * dTheta * kToRadians) * rc;
    const float tl = dL / sl, tc = dC / sc, th = dH / sh;
    // rt stays between -2 and 0, so the mixed term cannot outweigh the squares and the root's
    // argument is not negative.
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

} // namespace colour
