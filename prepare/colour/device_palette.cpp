/*
 * Lists a picture's distinct colours, tests and repairs palettes whose colours share a device key,
 * and turns a picture into palette indices and back. Colours are compared as packed 24-bit
 * numbers, keys through a table of flags indexed by key. separateKeys keeps the length and order
 * of the palette, so indices made before it still fit its result. indexExactly wants the picture's
 * own colours, since it looks pixels up by exact value.
 */
#include "device_palette.h"

#include "colour.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace {

std::uint32_t packed(const std::uint8_t *p)
{
    return (p[0] << 16) | (p[1] << 8) | p[2];
}
std::uint32_t packed(const Rgb8 &c)
{
    return packed(c.data());
}

colour::Lab cieLab(int r, int g, int b)
{
    return colour::cieLabOf(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
}

} // namespace

RgbImage IndexedImage::toRgb() const
{
    RgbImage out(width, height);
    for (std::size_t i = 0; i < indices.size(); ++i)
        std::copy_n(palette[indices[i]].data(), 3, out.pixels.data() + 3 * i);
    return out;
}

std::optional<std::vector<Rgb8>> exactColours(const RgbImage &picture, int maxColours)
{
    std::vector<Rgb8> colours;
    std::unordered_map<std::uint32_t, int> seen;
    for (std::size_t i = 0; i < picture.pixelCount(); ++i) {
        const std::uint8_t *p = picture.pixels.data() + 3 * i;
        if (!seen.emplace(packed(p), int(colours.size())).second)
            continue;
        // Only a colour not seen before gets here, so with a limit of 256 a picture of exactly 256
        // colours passes and the 257th colour ends the scan.
        if (int(colours.size()) == maxColours)
            return std::nullopt;
        colours.push_back({p[0], p[1], p[2]});
    }
    return colours;
}

bool keysDistinct(const std::vector<Rgb8> &palette)
{
    std::vector<bool> held(colour::kDeviceKeyCount, false);
    for (const Rgb8 &c : palette) {
        const int key = colour::deviceKey(c[0], c[1], c[2]);
        if (held[std::size_t(key)])
            return false;
        held[std::size_t(key)] = true;
    }
    return true;
}

std::vector<Rgb8> separateKeys(const std::vector<Rgb8> &palette)
{
    std::vector<bool> held(colour::kDeviceKeyCount, false);
    std::vector<Rgb8> result;
    result.reserve(palette.size());
    for (const Rgb8 &c : palette) {
        int key = colour::deviceKey(c[0], c[1], c[2]);
        // The first holder of a key keeps its colour, so the order of the palette decides which of
        // two clashing colours moves.
        if (!held[std::size_t(key)]) {
            held[std::size_t(key)] = true;
            result.push_back(c);
            continue;
        }
        // A change of one in a channel moves the key by 3, 7 or 9, so free
        // keys lie within a step or two of any colour; the search widens only
        // when a crowded palette needs it.
        const colour::Lab origin = cieLab(c[0], c[1], c[2]);
        Rgb8 best = c;
        float bestDistance = std::numeric_limits<float>::max();
        // Radius 2 tries up to 125 colours, then 4, 8 and so on. The result is the nearest within
        // the first cube that has a free key, and the loop ends only if a free key exists.
        for (int radius = 2; bestDistance == std::numeric_limits<float>::max(); radius *= 2) {
            for (int dr = -radius; dr <= radius; ++dr)
                for (int dg = -radius; dg <= radius; ++dg)
                    for (int db = -radius; db <= radius; ++db) {
                        const int r = c[0] + dr, g = c[1] + dg, b = c[2] + db;
                        if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
                            continue;
                        if (held[std::size_t(colour::deviceKey(std::uint8_t(r), std::uint8_t(g),
                                                               std::uint8_t(b)))])
                            continue;
                        const float d = colour::deltaE2000(origin, cieLab(r, g, b));
                        if (d < bestDistance) {
                            bestDistance = d;
                            best = {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
                        }
                    }
        }
        key = colour::deviceKey(best[0], best[1], best[2]);
        // The new key is taken too, so a later colour that had it to itself in the input must move
        // in its turn.
        held[std::size_t(key)] = true;
        result.push_back(best);
    }
    return result;
}

IndexedImage indexExactly(const RgbImage &picture, const std::vector<Rgb8> &colours)
{
    // Indices are one byte, so colours may hold at most 256 entries. A repeated colour keeps its
    // first index, and at() throws for a pixel whose colour is not listed.
    std::unordered_map<std::uint32_t, std::uint8_t> index;
    for (std::size_t i = 0; i < colours.size(); ++i)
        index.emplace(packed(colours[i]), std::uint8_t(i));
    IndexedImage out{picture.width, picture.height, colours, {}};
    out.indices.resize(picture.pixelCount());
    for (std::size_t i = 0; i < picture.pixelCount(); ++i)
        out.indices[i] = index.at(packed(picture.pixels.data() + 3 * i));
    return out;
}
