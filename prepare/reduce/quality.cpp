/*
 * Measures how far one picture's colours lie from another's, as CIEDE2000 per pixel pair, both
 * directly and after a Gaussian blur. Pixels are first turned into linear light, blurred there
 * where a blur is wanted, and only then carried to CIELAB for the comparison, so the blur mixes
 * light and not perceptual values. Pictures of unequal size give -1 for both figures, a value no
 * real difference takes.
 */
#include "quality.h"

#include "colour.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A Gaussian of sigma pixels, cut at three sigmas.
std::vector<float> gaussian(float sigma)
{
    // Sigma must be above 0, since it is divided by below. Sigma 1 gives radius 3 and 7 taps,
    // sigma 0.5 gives radius 2 and 5 taps.
    const int radius = int(std::ceil(3 * sigma));
    std::vector<float> kernel(std::size_t(2 * radius + 1));
    float total = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[std::size_t(i + radius)] = std::exp(-0.5f * float(i * i) / (sigma * sigma));
        total += kernel[std::size_t(i + radius)];
    }
    // Weights that sum to 1 keep a flat area at its own colour, despite the tails cut off.
    for (float &k : kernel)
        k /= total;
    return kernel;
}

std::vector<colour::Rgb> linear(const RgbImage &picture)
{
    std::vector<colour::Rgb> out(picture.pixelCount());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = colour::linearOf(picture.pixels.data() + 3 * i);
    return out;
}

// Separable, with the edge pixels repeated outside the picture. The edges
// are copied out once (a padded row, a table of rows) so that the inner
// loops run straight; the sums are taken in the same order as tap by tap.
std::vector<colour::Rgb> blur(const std::vector<colour::Rgb> &in, int w, int h, float sigma = 1)
{
    const auto kernel = gaussian(sigma);
    const int radius = int(kernel.size() / 2);
    std::vector<colour::Rgb> across(in.size()), out(in.size());
    std::vector<colour::Rgb> padded(std::size_t(w + 2 * radius));
    for (int y = 0; y < h; ++y) {
        const colour::Rgb *row = in.data() + std::size_t(y) * std::size_t(w);
        for (int x = -radius; x < w + radius; ++x)
            padded[std::size_t(x + radius)] = row[std::clamp(x, 0, w - 1)];
        colour::Rgb *dst = across.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            colour::Rgb sum{0, 0, 0};
            // Pixel x sits at padded[x + radius], so starting at padded[x] puts the middle tap on
            // it. With radius 3 and x = 0, p[0] to p[3] all hold the row's first pixel.
            const colour::Rgb *p = padded.data() + x;
            for (std::size_t i = 0; i < kernel.size(); ++i)
                for (std::size_t k = 0; k < 3; ++k)
                    sum[k] += kernel[i] * p[i][k];
            dst[x] = sum;
        }
    }
    // The second pass treats rows as plain floats, which relies on colour::Rgb being three floats
    // with no padding.
    const std::size_t rowFloats = std::size_t(w) * 3;
    for (int y = 0; y < h; ++y) {
        float *dst = reinterpret_cast<float *>(out.data()) + std::size_t(y) * rowFloats;
        std::fill(dst, dst + rowFloats, 0.0f);
        for (int i = -radius; i <= radius; ++i) {
            const float weight = kernel[std::size_t(i + radius)];
            const float *src = reinterpret_cast<const float *>(across.data()) +
                               std::size_t(std::clamp(y + i, 0, h - 1)) * rowFloats;
            for (std::size_t j = 0; j < rowFloats; ++j)
                dst[j] += weight * src[j];
        }
    }
    return out;
}

// Most pixels of a graphic come out as they went in, and CIEDE2000 of a
// colour against itself is exactly 0.
float pixelDeltaE(const colour::Rgb &a, const colour::Rgb &b)
{
    return a == b ? 0.0f : colour::deltaE2000(colour::linearToCieLab(a), colour::linearToCieLab(b));
}

// b must be at least as long as a; difference() sees to that by comparing sizes first.
double meanDeltaE(const std::vector<colour::Rgb> &a, const std::vector<colour::Rgb> &b)
{
    if (a.empty())
        return 0;
    double total = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        total += pixelDeltaE(a[i], b[i]);
    return total / double(a.size());
}

} // namespace

Difference difference(const RgbImage &reference, const RgbImage &picture)
{
    if (reference.width != picture.width || reference.height != picture.height)
        return {-1, -1};
    const std::vector<colour::Rgb> a = linear(reference), b = linear(picture);
    const int w = reference.width, h = reference.height;
    return {meanDeltaE(a, b), meanDeltaE(blur(a, w, h), blur(b, w, h))};
}

Spread blurredSpread(const RgbImage &reference, const RgbImage &picture, float sigma)
{
    // An empty pair is turned away too, because d.size() - 1 below would wrap around and leave no
    // element to pick.
    if (reference.width != picture.width || reference.height != picture.height ||
        reference.pixelCount() == 0)
        return {-1, -1};
    const int w = reference.width, h = reference.height;
    const std::vector<colour::Rgb> a = sigma > 0 ? blur(linear(reference), w, h, sigma)
                                                 : linear(reference),
                                   b = sigma > 0 ? blur(linear(picture), w, h, sigma)
                                                 : linear(picture);
    std::vector<float> d(a.size());
    double total = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        d[i] = pixelDeltaE(a[i], b[i]);
        total += d[i];
    }
    // The index of the 99th percentile: 1000 pixels give 990, leaving nine values after it, and up
    // to 100 pixels give the largest value.
    const std::size_t k = std::min(d.size() - 1, d.size() * 99 / 100);
    // Only d[k] is sure to be in its sorted place afterwards, which is enough here and cheaper
    // than a full sort.
    std::nth_element(d.begin(), d.begin() + std::ptrdiff_t(k), d.end());
    return {total / double(d.size()), d[k]};
}
