#include "quantize.h"

#include "colour.h"
#include "dither_search.h"
#include "lab_palette.h"
#include "refine_palette.h"

#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

namespace {

struct AttrDeleter {
    void operator()(liq_attr *p) const { liq_attr_destroy(p); }
};
struct ImageDeleter {
    void operator()(liq_image *p) const { liq_image_destroy(p); }
};
struct ResultDeleter {
    void operator()(liq_result *p) const { liq_result_destroy(p); }
};
using Attr = std::unique_ptr<liq_attr, AttrDeleter>;
using Image = std::unique_ptr<liq_image, ImageDeleter>;
using Result = std::unique_ptr<liq_result, ResultDeleter>;

// libimagequant's speed 1 to 10; refinePalette makes up for the difference,
// so the faster settings cost nothing measurable.
constexpr int kQuantizerSpeed = 8;
// The nearest colour by CIEDE2000 is looked for among this many nearest in
// CIELAB; CIEDE2000 itself is too dear for all 256.
constexpr int kCandidates = 6;

std::vector<std::uint8_t> rgba(const RgbImage &picture)
{
    std::vector<std::uint8_t> out(picture.pixelCount() * 4);
    for (std::size_t i = 0; i < picture.pixelCount(); ++i) {
        std::copy_n(picture.pixels.data() + 3 * i, 3, out.data() + 4 * i);
        out[4 * i + 3] = 255;
    }
    return out;
}

// The entry that CIEDE2000 finds nearest among the kCandidates nearest in
// CIELAB: CIEDE2000 forgives chroma differences in saturated colours that
// plain CIELAB distance does not.
std::size_t nearestByDeltaE(const colour::Lab &lab, const LabPalette &sorted,
                            const std::vector<colour::Lab> &palette)
{
    std::array<std::pair<float, std::size_t>, kCandidates> best;
    sorted.nearest(lab, best);
    std::size_t chosen = best.front().second;
    float chosenDistance = std::numeric_limits<float>::max();
    for (const auto &[plain, j] : best) {
        if (j == LabPalette::kNone)
            break;
        const float d = colour::deltaE2000(lab, palette[j]);
        if (d < chosenDistance) {
            chosenDistance = d;
            chosen = j;
        }
    }
    return chosen;
}

} // namespace

std::vector<Rgb8> quantizePalette(const RgbImage &picture, int maxColours)
{
    const Attr attr(liq_attr_create());
    if (!attr)
        return {};
    liq_set_max_colors(attr.get(), maxColours);
    liq_set_speed(attr.get(), kQuantizerSpeed);
    const std::vector<std::uint8_t> pixels = rgba(picture);
    const Image image(
        liq_image_create_rgba(attr.get(), pixels.data(), picture.width, picture.height, 0));
    if (!image)
        return {};
    liq_result *raw = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK)
        return {};
    const Result result(raw);
    const liq_palette *palette = liq_get_palette(result.get());
    std::vector<Rgb8> colours;
    for (unsigned i = 0; i < palette->count; ++i)
        colours.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
    refinePalette(picture, colours);
    return colours;
}

namespace {

// The largest difference of a stored value between each pixel and its eight
// neighbours.
std::vector<std::uint8_t> activity(const RgbImage &picture)
{
    const int w = picture.width, h = picture.height;
    std::vector<std::uint8_t> out(picture.pixelCount(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t *p = picture.at(x, y);
            int most = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = std::clamp(x + dx, 0, w - 1), ny = std::clamp(y + dy, 0, h - 1);
                    const std::uint8_t *q = picture.at(nx, ny);
                    for (int k = 0; k < 3; ++k)
                        most = std::max(most, std::abs(int(p[k]) - int(q[k])));
                }
            out[std::size_t(y) * std::size_t(w) + std::size_t(x)] = std::uint8_t(most);
        }
    return out;
}

// The last choice made for each of a few thousand colours: a cache, so a
// colour that shares a slot with another is merely looked for again.
class NearestByColour {
public:
    static constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();

    std::size_t find(std::uint32_t rgb) const
    {
        const Slot &slot = m_slots[slotOf(rgb)];
        return slot.rgbPlusOne == rgb + 1 ? slot.index : kUnknown;
    }
    void keep(std::uint32_t rgb, std::size_t index) { m_slots[slotOf(rgb)] = {rgb + 1, index}; }

private:
    struct Slot {
        std::uint32_t rgbPlusOne = 0;
        std::size_t index = 0;
    };
    static std::size_t slotOf(std::uint32_t rgb) { return (rgb * 2654435761u) >> 20; }
    std::vector<Slot> m_slots = std::vector<Slot>(std::size_t(1) << 12);
};

// Up to this neighbour difference a pixel is part of a smooth gradient, from
// the second a texture; in between the strength goes from one to the other.
constexpr int kSmoothActivity = 3;
constexpr int kTextureActivity = 12;

} // namespace

IndexedImage remap(const RgbImage &picture, const std::vector<Rgb8> &palette, float dithering,
                   float smoothDithering)
{
    IndexedImage out{picture.width, picture.height, palette, {}};
    out.indices.resize(picture.pixelCount());
    const int w = picture.width, h = picture.height;

    std::vector<colour::Rgb> paletteLinear;
    std::vector<colour::Lab> paletteLab;
    for (const Rgb8 &c : palette) {
        paletteLinear.push_back(colour::linearOf(c.data()));
        paletteLab.push_back(colour::linearToCieLab(paletteLinear.back()));
    }

    // The strength of the diffusion at each pixel.
    std::vector<float> strength(picture.pixelCount(), dithering);
    if (dithering > 0 && smoothDithering >= 0) {
        std::vector<std::uint32_t> exact;
        for (const Rgb8 &c : palette)
            exact.push_back(std::uint32_t(c[0] << 16 | c[1] << 8 | c[2]));
        std::sort(exact.begin(), exact.end());
        const std::vector<std::uint8_t> act = activity(picture);
        for (std::size_t i = 0; i < act.size(); ++i) {
            const std::uint8_t *p = picture.pixels.data() + 3 * i;
            if (act[i] == 0 && std::binary_search(exact.begin(), exact.end(),
                                                  std::uint32_t(p[0] << 16 | p[1] << 8 | p[2])))
                strength[i] = 0;
            else if (act[i] <= kSmoothActivity)
                strength[i] = smoothDithering;
            else if (act[i] >= kTextureActivity)
                strength[i] = dithering;
            else
                strength[i] = smoothDithering + (dithering - smoothDithering) *
                                                    float(act[i] - kSmoothActivity) /
                                                    float(kTextureActivity - kSmoothActivity);
        }
    }

    // Floyd and Steinberg's error diffusion, in linear light, which is what
    // the eye averages. Serpentine rows keep the error from drifting one way.
    const LabPalette sorted(paletteLab);
    // A pixel that takes no error is its own colour; in the flat areas of a
    // graphic most pixels are, and their choice is remembered by colour.
    NearestByColour remembered;
    std::vector<colour::Rgb> errors(std::size_t(w + 2) * 2, colour::Rgb{0, 0, 0});
    colour::Rgb *current = errors.data() + 1;
    colour::Rgb *next = errors.data() + 1 + (w + 2);
    for (int y = 0; y < h; ++y) {
        const bool forward = y % 2 == 0;
        const int dir = forward ? 1 : -1;
        for (int i = 0; i < w; ++i) {
            const int x = forward ? i : w - 1 - i;
            const colour::Rgb pixel = colour::linearOf(picture.at(x, y));
            const std::size_t at = std::size_t(y) * std::size_t(w) + std::size_t(x);
            const float s = strength[at];
            colour::Rgb target;
            for (std::size_t k = 0; k < 3; ++k)
                target[k] = std::clamp(pixel[k] + current[x][k] * s, 0.0f, 1.0f);
            std::size_t best;
            if (target == pixel) {
                const std::uint8_t *p = picture.at(x, y);
                const std::uint32_t key = std::uint32_t(p[0] << 16 | p[1] << 8 | p[2]);
                best = remembered.find(key);
                if (best == NearestByColour::kUnknown) {
                    best = nearestByDeltaE(colour::linearToCieLab(target), sorted, paletteLab);
                    remembered.keep(key, best);
                }
            } else {
                best = nearestByDeltaE(colour::linearToCieLab(target), sorted, paletteLab);
            }
            out.indices[at] = std::uint8_t(best);
            if (s == 0.0f)
                continue;
            for (std::size_t k = 0; k < 3; ++k) {
                const float e = target[k] - paletteLinear[best][k];
                current[x + dir][k] += e * 7.0f / 16.0f;
                next[x - dir][k] += e * 3.0f / 16.0f;
                next[x][k] += e * 5.0f / 16.0f;
                next[x + dir][k] += e * 1.0f / 16.0f;
            }
        }
        std::swap(current, next);
        std::fill(next - 1, next + w + 1, colour::Rgb{0, 0, 0});
    }
    // The diffusion sees only the pixels ahead of it; a search that weighs
    // each choice by both figures then serves both better.
    if (dithering > 0)
        searchDither(picture, {paletteLinear, paletteLab, sorted}, strength, dithering,
                     smoothDithering >= 0 ? smoothDithering : dithering, out.indices);
    return out;
}
