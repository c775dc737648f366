#include "colour.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace colour {

namespace {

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

// Linear sRGB to CIE XYZ (IEC 61966-2-1), and its D65 white, Y = 1.
constexpr float kSrgbToXyz[3][3] = {{0.4124564f, 0.3575761f, 0.1804375f},
                                    {0.2126729f, 0.7151522f, 0.0721750f},
                                    {0.0193339f, 0.1191920f, 0.9503041f}};
constexpr float kWhite[3] = {0.95047f, 1.0f, 1.08883f};

// Where CIELAB's cube root gives way to a straight line near black (CIE 15).
constexpr float kDelta = 6.0f / 29.0f;

// X, Y and Z of a linear colour, each over the white's.
std::array<float, 3> relativeXyz(const Rgb &c)
{
    std::array<float, 3> t{};
    for (std::size_t i = 0; i < 3; ++i)
        t[i] = (kSrgbToXyz[i][0] * c[0] + kSrgbToXyz[i][1] * c[1] + kSrgbToXyz[i][2] * c[2]) /
               kWhite[i];
    return t;
}

float labF(float t)
{
    return t > kDelta * kDelta * kDelta ? std::cbrt(t)
                                        : t / (3.0f * kDelta * kDelta) + 4.0f / 29.0f;
}

constexpr float k25To7 = 6103515625.0f; // 25^7
constexpr float kToDegrees = 180.0f / std::numbers::pi_v<float>;
constexpr float kToRadians = std::numbers::pi_v<float> / 180.0f;

float pow7(float v)
{
    const float v2 = v * v, v3 = v2 * v;
    return v3 * v3 * v;
}

// sqrt rather than std::hypot: these values cannot overflow, and hypot's
// care costs more than the rest of CIEDE2000.
float norm(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

// The factor that stretches a* for greyish colours, from the mean chroma.
float aStretch(float meanChroma)
{
    const float c7 = pow7(meanChroma);
    return 1.0f + 0.5f * (1.0f - std::sqrt(c7 / (c7 + k25To7)));
}

float hueDegrees(float b, float ap)
{
    if (b == 0.0f && ap == 0.0f)
        return 0.0f;
    const float h = std::atan2(b, ap) * kToDegrees;
    return h < 0.0f ? h + 360.0f : h;
}

float lightnessWeight(float meanL)
{
    const float offset = (meanL - 50.0f) * (meanL - 50.0f);
    return 1.0f + 0.015f * offset / std::sqrt(20.0f + offset);
}

// T of the hue weight; its four cosines from one sine and cosine by the
// multiple-angle formulas.
float hueTerm(float meanHueDegrees)
{
    const float h = meanHueDegrees * kToRadians;
    const float c1 = std::cos(h), s1 = std::sin(h);
    const float c2 = 2.0f * c1 * c1 - 1.0f, s2 = 2.0f * s1 * c1;
    const float c3 = c1 * (4.0f * c1 * c1 - 3.0f), s3 = s1 * (3.0f - 4.0f * s1 * s1);
    const float c4 = 2.0f * c2 * c2 - 1.0f, s4 = 2.0f * s2 * c2;
    const auto cosOf = [](float degrees) { return std::cos(degrees * kToRadians); };
    const auto sinOf = [](float degrees) { return std::sin(degrees * kToRadians); };
    return 1.0f - 0.17f * (c1 * cosOf(30.0f) + s1 * sinOf(30.0f)) + 0.24f * c2 +
           0.32f * (c3 * cosOf(6.0f) - s3 * sinOf(6.0f)) -
           0.20f * (c4 * cosOf(63.0f) + s4 * sinOf(63.0f));
}

// R_T, the rotation that couples chroma and hue differences in the blues.
float rotationTerm(float meanHueDegrees, float meanChroma)
{
    const float rotation = (meanHueDegrees - 275.0f) / 25.0f;
    const float dTheta = 30.0f * std::exp(-rotation * rotation);
    const float c7 = pow7(meanChroma);
    const float rc = 2.0f * std::sqrt(c7 / (c7 + k25To7));
    return -std::sin(2.0f * dTheta * kToRadians) * rc;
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
    const auto above = std::lower_bound(table.begin(), table.end(), linear);
    if (above == table.begin())
        return 0;
    if (above == table.end())
        return 255;
    const auto below = above - 1;
    const auto nearest = (linear - *below) <= (*above - linear) ? below : above;
    return std::uint8_t(nearest - table.begin());
}

Rgb linearOf(const std::uint8_t *rgb)
{
    return {toLinear(rgb[0]), toLinear(rgb[1]), toLinear(rgb[2])};
}

Lab cieLabOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    const std::uint8_t rgb[3] = {red, green, blue};
    return linearToCieLab(linearOf(rgb));
}

Lab linearToCieLab(const Rgb &c)
{
    const std::array<float, 3> t = relativeXyz(c);
    const float fx = labF(t[0]), fy = labF(t[1]), fz = labF(t[2]);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

std::array<Lab, 3> cieLabDerivative(const Rgb &c)
{
    const std::array<float, 3> t = relativeXyz(c);
    // The slope of labF: its cube root's, or the straight part's near black.
    std::array<float, 3> slope{};
    for (std::size_t i = 0; i < 3; ++i) {
        const float root = t[i] > kDelta * kDelta * kDelta ? std::cbrt(t[i]) : 0.0f;
        slope[i] = (root > 0.0f ? 1.0f / (3.0f * root * root) : 1.0f / (3.0f * kDelta * kDelta)) /
                   kWhite[i];
    }
    std::array<Lab, 3> columns{};
    for (std::size_t k = 0; k < 3; ++k) {
        const float dx = slope[0] * kSrgbToXyz[0][k], dy = slope[1] * kSrgbToXyz[1][k],
                    dz = slope[2] * kSrgbToXyz[2][k];
        columns[k] = {116.0f * dy, 500.0f * (dx - dy), 200.0f * (dy - dz)};
    }
    return columns;
}

Rgb cieLabToLinear(const Lab &lab)
{
    const auto inverse = [](float f) {
        return f > kDelta ? f * f * f : 3.0f * kDelta * kDelta * (f - 4.0f / 29.0f);
    };
    const float fy = (lab[0] + 16.0f) / 116.0f;
    const float x = kWhite[0] * inverse(fy + lab[1] / 500.0f);
    const float y = inverse(fy);
    const float z = kWhite[2] * inverse(fy - lab[2] / 200.0f);
    const Rgb rgb{3.2404542f * x - 1.5371385f * y - 0.4985314f * z,
                  -0.9692660f * x + 1.8760108f * y + 0.0415560f * z,
                  0.0556434f * x - 0.2040259f * y + 1.0572252f * z};
    return {std::clamp(rgb[0], 0.0f, 1.0f), std::clamp(rgb[1], 0.0f, 1.0f),
            std::clamp(rgb[2], 0.0f, 1.0f)};
}

float deltaE2000(const Lab &first, const Lab &second)
{
    const float l1 = first[0], a1 = first[1], b1 = first[2];
    const float l2 = second[0], a2 = second[1], b2 = second[2];
    const float stretch = aStretch((norm(a1, b1) + norm(a2, b2)) / 2.0f);
    const float ap1 = stretch * a1, ap2 = stretch * a2;
    const float cp1 = norm(ap1, b1), cp2 = norm(ap2, b2);
    const float hp1 = hueDegrees(b1, ap1), hp2 = hueDegrees(b2, ap2);
    const bool bothChromatic = cp1 * cp2 != 0.0f;

    float dh = 0.0f;
    if (bothChromatic) {
        dh = hp2 - hp1;
        if (dh > 180.0f)
            dh -= 360.0f;
        else if (dh < -180.0f)
            dh += 360.0f;
    }
    const float dL = l2 - l1;
    const float dC = cp2 - cp1;
    const float dH = 2.0f * std::sqrt(cp1 * cp2) * std::sin(dh * kToRadians / 2.0f);

    const float meanCp = (cp1 + cp2) / 2.0f;
    float meanH = hp1 + hp2;
    if (bothChromatic) {
        if (std::abs(hp1 - hp2) <= 180.0f)
            meanH /= 2.0f;
        else if (hp1 + hp2 < 360.0f)
            meanH = (meanH + 360.0f) / 2.0f;
        else
            meanH = (meanH - 360.0f) / 2.0f;
    }
    const float sl = lightnessWeight((l1 + l2) / 2.0f);
    const float sc = 1.0f + 0.045f * meanCp;
    const float sh = 1.0f + 0.015f * meanCp * hueTerm(meanH);
    const float rt = rotationTerm(meanH, meanCp);
    const float tl = dL / sl, tc = dC / sc, th = dH / sh;
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

LocalDeltaE localDeltaE2000(const Lab &centre)
{
    // The formula with both colours' means taken as the centre's own values;
    // a difference (dL, da, db) then gives dC' and dH' as the parts of
    // (stretch * da, db) along and across the centre's hue direction.
    const float stretch = aStretch(norm(centre[1], centre[2]));
    const float ap = stretch * centre[1];
    const float cp = norm(ap, centre[2]);
    const float hp = hueDegrees(centre[2], ap);
    const float sl = lightnessWeight(centre[0]);
    const float sc = 1.0f + 0.045f * cp;
    const float sh = 1.0f + 0.015f * cp * hueTerm(hp);
    const float rt = rotationTerm(hp, cp);
    // Unit vectors along (u) and across (v) the hue in the (a', b) plane; any
    // pair will do for a grey, whose weights are then equal.
    const float ux = cp > 0.0f ? ap / cp : 1.0f, uy = cp > 0.0f ? centre[2] / cp : 0.0f;
    const float vx = -uy, vy = ux;
    const float cc = 1.0f / (sc * sc), hh = 1.0f / (sh * sh), ch = rt / (2.0f * sc * sh);
    LocalDeltaE form;
    form.l = 1.0f / (sl * sl);
    form.aa = (ux * ux * cc + 2.0f * ux * vx * ch + vx * vx * hh) * stretch * stretch;
    form.ab = (ux * uy * cc + (ux * vy + uy * vx) * ch + vx * vy * hh) * stretch;
    form.bb = uy * uy * cc + 2.0f * uy * vy * ch + vy * vy * hh;
    return form;
}

} // namespace colour
