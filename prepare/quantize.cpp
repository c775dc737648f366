/*
 * Reduces an RGB picture to a small palette and maps its pixels to that palette. quantizePalette
 * takes a first palette from libimagequant and hands it to refine, which moves the colours by
 * k-means in CIELAB; remap then picks an entry for each pixel by CIEDE2000 and spreads the
 * leftover error in linear light. Both steps search through LabPalette, a sorted copy of the
 * colours it was built from, so it has to be built again whenever those colours move.
 */
#include "quantize.h"

#include "colour.h"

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

// libimagequant's speed 1 to 10; the k-means below makes up for the
// difference, so the faster settings cost nothing measurable.
constexpr int kQuantizerSpeed = 8;
// Rounds of k-means after libimagequant. Measured on photos: 5 rounds give
// most of the gain, 10 a little more.
constexpr int kRefineRounds = 10;
// The nearest colour by CIEDE2000 is looked for among this many nearest in
// CIELAB; CIEDE2000 itself is too dear for all 256.
constexpr int kCandidates = 6;

std::vector<std::uint8_t> rgba(const RgbImage &picture)
{
    std::vector<std::uint8_t> out(picture.pixelCount() * 4);
    for (std::size_t i = 0; i < picture.pixelCount(); ++i) {
        std::copy_n(picture.pixels.data() + 3 * i, 3, out.data() + 4 * i);
        // Opaque alpha, the fourth byte libimagequant expects. Pixel 2 comes from bytes 6 to 8 and
        // fills bytes 8 to 11.
        out[4 * i + 3] = 255;
    }
    return out;
}

colour::Rgb linearOf(const std::uint8_t *p)
{
    return {colour::toLinear(p[0]), colour::toLinear(p[1]), colour::toLinear(p[2])};
}

// Left squared: the order is the same without a root, and nearest compares it with squared
// lightness differences.
float distance2(const colour::Lab &x, const colour::Lab &y)
{
    const float d0 = x[0] - y[0], d1 = x[1] - y[1], d2 = x[2] - y[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

// A palette in CIELAB sorted by lightness, so that a search for the nearest
// entry can stop once the difference in lightness alone is too large.
class LabPalette {
public:
    explicit LabPalette(const std::vector<colour::Lab> &entries)
    {
        // Sorting moves the entries, so each carries its position in the caller's list, which is
        // what the searches return.
        for (std::size_t j = 0; j < entries.size(); ++j)
            m_entries.push_back({entries[j], j});
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry &a, const Entry &b) { return a.lab[0] < b.lab[0]; });
    }

    // The N entries nearest to lab, nearest first; positions past
    // the palette's size hold kNone.
    template <std::size_t N>
    void nearest(const colour::Lab &lab, std::array<std::pair<float, std::size_t>, N> &best) const
    {
        // With the largest float in every slot, neither direction can stop before N entries have
        // been found or its end is reached.
        best.fill({std::numeric_limits<float>::max(), kNone});
        const auto start = std::lower_bound(m_entries.begin(), m_entries.end(), lab[0],
                                            [](const Entry &e, float l) { return e.lab[0] < l; });
        // up points at the next entry to look at, down one past it, so the entry at start is
        // visited once, by up.
        auto up = start;
        auto down = start;
        bool upOpen = up != m_entries.end(), downOpen = down != m_entries.begin();
        while (upOpen || downOpen) {
            if (upOpen) {
                const float dl = up->lab[0] - lab[0];
                // The squared lightness difference is never more than the full squared distance,
                // and it only grows further along. With 25 as the worst distance kept, an entry 6
                // lighter gives 36, so nothing beyond it can get in and this side closes.
                if (dl * dl >= best.back().first) {
                    upOpen = false;
                } else {
                    offer(best, distance2(lab, up->lab), up->index);
                    upOpen = ++up != m_entries.end();
                }
            }
            if (downOpen) {
                const auto e = down - 1;
                const float dl = lab[0] - e->lab[0];
                if (dl * dl >= best.back().first) {
                    downOpen = false;
                } else {
                    offer(best, distance2(lab, e->lab), e->index);
                    downOpen = --down != m_entries.begin();
                }
            }
        }
    }

    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

private:
    struct Entry {
        colour::Lab lab;
        std::size_t index;
    };

    template <std::size_t N>
    static void offer(std::array<std::pair<float, std::size_t>, N> &best, float d, std::size_t j)
    {
        if (d >= best.back().first)
            return;
        // Insertion from the back, dropping the worst. With 1, 4, 9 kept and d = 3, the 4 moves
        // into the last place and 3 takes the middle.
        std::size_t k = N - 1;
        for (; k > 0 && best[k - 1].first > d; --k)
            best[k] = best[k - 1];
        best[k] = {d, j};
    }

    std::vector<Entry> m_entries;
};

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
        // Unfilled places are all at the end, so a palette of fewer than kCandidates entries ends
        // the loop here.
        if (j == LabPalette::kNone)
            break;
        // j indexes palette directly, so sorted must have been built from this same list, in the
        // same order.
        const float d = colour::deltaE2000(lab, palette[j]);
        if (d < chosenDistance) {
            chosenDistance = d;
            chosen = j;
        }
    }
    return chosen;
}

// Lloyd's k-means in CIELAB from libimagequant's palette: libimagequant
// measures colours in its own gamma space, the eye's measure fits better.
void refine(const RgbImage &picture, std::vector<Rgb8> &palette)
{
    std::vector<colour::Lab> pixels(picture.pixelCount());
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = colour::linearToCieLab(linearOf(picture.pixels.data() + 3 * i));
    std::vector<colour::Lab> centres;
    for (const Rgb8 &c : palette)
        centres.push_back(colour::linearToCieLab(linearOf(c.data())));
    for (int round = 0; round < kRefineRounds; ++round) {
        // Summed in double, since a float total over millions of pixels would lose the small
        // digits of each addition.
        std::vector<std::array<double, 3>> sum(centres.size(), {0, 0, 0});
        std::vector<int> count(centres.size(), 0);
        // Built anew each round because the centres have moved; it holds copies, so the update
        // below doesn't disturb it.
        const LabPalette sorted(centres);
        std::array<std::pair<float, std::size_t>, 1> best;
        for (const colour::Lab &p : pixels) {
            sorted.nearest(p, best);
            const std::size_t j = best.front().second;
            for (std::size_t k = 0; k < 3; ++k)
                sum[j][k] += p[k];
            ++count[j];
        }
        // A centre that no pixel chose stays where it was, which avoids a division by zero and
        // keeps the palette's size and order.
        for (std::size_t j = 0; j < centres.size(); ++j)
            if (count[j] > 0)
                centres[j] = {float(sum[j][0] / count[j]), float(sum[j][1] / count[j]),
                              float(sum[j][2] / count[j])};
    }
    // Rounded to stored values only after the last round, so rounding doesn't build up between
    // rounds. Two close centres may end as the same colour.
    for (std::size_t j = 0; j < palette.size(); ++j) {
        const colour::Rgb linear = colour::cieLabToLinear(centres[j]);
        palette[j] = {colour::toSrgb(linear[0]), colour::toSrgb(linear[1]),
                      colour::toSrgb(linear[2])};
    }
}

} // namespace

std::vector<Rgb8> quantizePalette(const RgbImage &picture, int maxColours)
{
    const Attr attr(liq_attr_create());
    if (!attr)
        return {};
    liq_set_max_colors(attr.get(), maxColours);
    liq_set_speed(attr.get(), kQuantizerSpeed);
    // libimagequant reads this buffer in place, so it is declared before image and outlives it.
    const std::vector<std::uint8_t> pixels = rgba(picture);
    const Image image(
        liq_image_create_rgba(attr.get(), pixels.data(), picture.width, picture.height, 0));
    if (!image)
        return {};
    liq_result *raw = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK)
        return {};
    // Owned only once the call has succeeded. The palette below belongs to it, so its colours are
    // copied out before it goes.
    const Result result(raw);
    const liq_palette *palette = liq_get_palette(result.get());
    std::vector<Rgb8> colours;
    for (unsigned i = 0; i < palette->count; ++i)
        colours.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
    refine(picture, colours);
    return colours;
}

IndexedImage remap(const RgbImage &picture, const std::vector<Rgb8> &palette, float dithering)
{
    IndexedImage out{picture.width, picture.height, palette, {}};
    out.indices.resize(picture.pixelCount());
    const int w = picture.width, h = picture.height;

    std::vector<colour::Rgb> paletteLinear;
    std::vector<colour::Lab> paletteLab;
    for (const Rgb8 &c : palette) {
        paletteLinear.push_back(linearOf(c.data()));
        paletteLab.push_back(colour::linearToCieLab(paletteLinear.back()));
    }

    // Floyd and Steinberg's error diffusion, in linear light, which is what
    // the eye averages. Serpentine rows keep the error from drifting one way.
    const LabPalette sorted(paletteLab);
    // Two rows with a spare cell at either end, so that x - 1 and x + 1 need no edge test. For w =
    // 4 that is 12 cells: current[-1] is cell 0, next[-1] cell 6 and next[4] cell 11.
    std::vector<colour::Rgb> errors(std::size_t(w + 2) * 2, colour::Rgb{0, 0, 0});
    colour::Rgb *current = errors.data() + 1;
    colour::Rgb *next = errors.data() + 1 + (w + 2);
    for (int y = 0; y < h; ++y) {
        const bool forward = y % 2 == 0;
        const int dir = forward ? 1 : -1;
        for (int i = 0; i < w; ++i) {
            const int x = forward ? i : w - 1 - i;
            const colour::Rgb pixel = linearOf(picture.at(x, y));
            colour::Rgb target;
            // The strength is applied here, as the error is read; the buffers hold it in full.
            // What the clamp cuts off is not passed on.
            for (std::size_t k = 0; k < 3; ++k)
                target[k] = std::clamp(pixel[k] + current[x][k] * dithering, 0.0f, 1.0f);
            const std::size_t best =
                nearestByDeltaE(colour::linearToCieLab(target), sorted, paletteLab);
            out.indices[std::size_t(y) * std::size_t(w) + std::size_t(x)] = std::uint8_t(best);
            if (dithering == 0.0f)
                continue;
            for (std::size_t k = 0; k < 3; ++k) {
                // Measured from target, not pixel, so error received from neighbours travels on.
                // The shares add up to 16/16: an error of 0.16 puts 0.07 ahead, then 0.03, 0.05
                // and 0.01 in the row below. Shares that land in the spare cells are dropped.
                const float e = target[k] - paletteLinear[best][k];
                current[x + dir][k] += e * 7.0f / 16.0f;
                next[x - dir][k] += e * 3.0f / 16.0f;
                next[x][k] += e * 5.0f / 16.0f;
                next[x + dir][k] += e * 1.0f / 16.0f;
            }
        }
        // The row below becomes the current one, and the used row is cleared with both its spare
        // cells, or its old errors would count again two rows down.
        std::swap(current, next);
        std::fill(next - 1, next + w + 1, colour::Rgb{0, 0, 0});
    }
    return out;
}
