#pragma once

#include "protocol.h"

#include <array>
#include <cstdint>

// Colours as the eye compares them. Pictures are sRGB (IEC 61966-2-1); the
// averaging of a downscale and the error of a dither are done in linear light,
// distances in CIELAB (CIE 15).
namespace colour {

using Rgb = std::array<float, 3>; // red, green, blue
using Lab = std::array<float, 3>; // L, a, b

// sRGB byte to linear light in [0, 1], from a table.
float toLinear(std::uint8_t value);
float toLinear(float srgb); // srgb in [0, 255]
// Linear light to the nearest sRGB byte; clamps.
std::uint8_t toSrgb(float linear);
// An sRGB pixel, its red, green and blue bytes, in linear light and in CIELAB.
Rgb linearOf(const std::uint8_t *rgb);
Lab cieLabOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

Lab linearToCieLab(const Rgb &linear);
Rgb cieLabToLinear(const Lab &lab); // clamped to [0, 1]
// How CIELAB moves with each channel of linear light at a colour: the three
// columns d(L, a, b) / d(red), / d(green), / d(blue).
std::array<Lab, 3> cieLabDerivative(const Rgb &linear);

// CIEDE2000 (CIE 142-2001), with kL = kC = kH = 1.
float deltaE2000(const Lab &first, const Lab &second);

// CIEDE2000 from a colour to the colours near it, as a quadratic form in
// CIELAB: for a small difference the formula's weights and rotation are
// nearly those of the colour itself, so a distance costs a few products
// instead of the formula's trigonometry. Within a few units of the colour it
// agrees with deltaE2000 to within about 10 %.
struct LocalDeltaE {
    float l = 1, aa = 1, ab = 0, bb = 1;

    float squared(const Lab &other, const Lab &centre) const
    {
        const float dl = other[0] - centre[0], da = other[1] - centre[1], db = other[2] - centre[2];
        return l * dl * dl + aa * da * da + 2.0f * ab * da * db + bb * db * db;
    }
};
LocalDeltaE localDeltaE2000(const Lab &centre);

// The device merges colours whose key is equal; prepare writes opaque pictures.
inline int deviceKey(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return protocol::colourKey(blue, green, red);
}
constexpr int kDeviceKeyCount = protocol::kOpaqueColourKeys;

} // namespace colour
