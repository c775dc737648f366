#include "dither_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>

namespace {

// All settings measured on twelve photos, a gradient sky and a text panel
// (docs/performance.md).
// The weight of the blurred figure against the pixel's own, in texture and in
// smooth gradients; a larger weight trades more of the per-pixel figure.
constexpr float kTextureWeight = 0.25f;
constexpr float kSmoothWeight = 0.45f;
// Passes over the picture; a third changes about one pixel in a thousand.
constexpr int kPasses = 2;
// The colours a pixel is offered: its nearest in plain CIELAB.
constexpr std::size_t kOffered = 4;
// The Gaussian of sigma 1 cut at two pixels: the rest weighs under 2 %.
constexpr int kRadius = 2;
constexpr int kSide = 2 * kRadius + 1;
// A change whose own cost exceeds weight times kSlack times its blurred size
// at the pixel cannot pay, and is not tried. The slack allows for the
// neighbours' forms, which differ a little from the pixel's own.
constexpr float kSlack = 1.2f;

// The local form of CIEDE2000 carried to a difference in linear light through
// the derivative of CIELAB at a colour: a symmetric 3 x 3 matrix.
struct LinearForm {
    float xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;

    float squared(const colour::Rgb &e) const
    {
        return xx * e[0] * e[0] + yy * e[1] * e[1] + zz * e[2] * e[2] +
               2.0f * (xy * e[0] * e[1] + xz * e[0] * e[2] + yz * e[1] * e[2]);
    }
    float size(const colour::Rgb &e) const { return std::sqrt(std::max(0.0f, squared(e))); }
};

LinearForm linearFormAt(const colour::Rgb &linear)
{
    const colour::Lab lab = colour::linearToCieLab(linear);
    const colour::LocalDeltaE form = colour::localDeltaE2000(lab);
    const std::array<colour::Lab, 3> column = colour::cieLabDerivative(linear);
    const auto entry = [&](std::size_t r, std::size_t c) {
        const colour::Lab &u = column[r], &v = column[c];
        return form.l * u[0] * v[0] + form.aa * u[1] * v[1] +
               form.ab * (u[1] * v[2] + u[2] * v[1]) + form.bb * u[2] * v[2];
    };
    return {entry(0, 0), entry(0, 1), entry(0, 2), entry(1, 1), entry(1, 2), entry(2, 2)};
}

} // namespace

void searchDither(const RgbImage &picture, const SearchPalette &palette,
                  const std::vector<float> &strength, float textureLevel, float smoothLevel,
                  std::vector<std::uint8_t> &indices)
{
    const int w = picture.width, h = picture.height;
    const std::size_t n = picture.pixelCount();
    std::array<float, kSide * kSide> gauss{};
    {
        std::array<float, kSide> line{};
        float total = 0;
        for (int i = -kRadius; i <= kRadius; ++i)
            total += line[std::size_t(i + kRadius)] = std::exp(-0.5f * float(i * i));
        for (std::size_t i = 0; i < kSide * kSide; ++i)
            gauss[i] = line[i / kSide] * line[i % kSide] / (total * total);
    }
    // Calls visit(at, weight) for each pixel of the window around (x, y)
    // that lies in the picture.
    const auto window = [&](int x, int y, auto &&visit) {
        const int top = std::max(y - kRadius, 0), bottom = std::min(y + kRadius, h - 1);
        const int left = std::max(x - kRadius, 0), right = std::min(x + kRadius, w - 1);
        for (int yy = top; yy <= bottom; ++yy) {
            const float *g = gauss.data() + (yy - y + kRadius) * kSide + (left - x + kRadius);
            std::size_t at = std::size_t(yy) * std::size_t(w) + std::size_t(left);
            for (int xx = left; xx <= right; ++xx, ++at, ++g)
                visit(at, *g);
        }
    };

    const auto source = [&](std::size_t i) {
        return colour::linearOf(picture.pixels.data() + 3 * i);
    };
    // Only the free pixels and the pixels their windows reach take part: in a
    // graphic, a few edges. Each is given a place in short arrays of its own.
    constexpr std::uint32_t kOut = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> freeSlot(n, kOut), reachedSlot(n, kOut);
    std::vector<std::size_t> freePixels, reachedPixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(w) + std::size_t(x);
            if (strength[at] <= 0.0f)
                continue;
            freeSlot[at] = std::uint32_t(freePixels.size());
            freePixels.push_back(at);
            window(x, y, [&](std::size_t to, float) {
                if (reachedSlot[to] == kOut) {
                    reachedSlot[to] = std::uint32_t(reachedPixels.size());
                    reachedPixels.push_back(to);
                }
            });
        }
    if (freePixels.empty())
        return;

    // Each free pixel's offered colours and its CIEDE2000 to each, and the
    // weight of the blurred figure there.
    const std::size_t free = freePixels.size();
    std::vector<std::array<std::uint8_t, kOffered>> offered(free);
    std::vector<std::array<float, kOffered>> own(free);
    std::vector<std::uint8_t> offeredCount(free, 0);
    std::vector<float> weight(free, 0);
    const auto offer = [&](std::size_t begin, std::size_t end) {
        for (std::size_t f = begin; f < end; ++f) {
            const std::size_t i = freePixels[f];
            const colour::Lab lab = colour::linearToCieLab(source(i));
            std::array<std::pair<float, std::size_t>, kOffered> nearest;
            palette.sorted.nearest(lab, nearest);
            std::size_t count = 0;
            for (; count < kOffered && nearest[count].second != LabPalette::kNone; ++count) {
                offered[f][count] = std::uint8_t(nearest[count].second);
                own[f][count] = colour::deltaE2000(lab, palette.lab[nearest[count].second]);
            }
            offeredCount[f] = std::uint8_t(count);
            const float t =
                smoothLevel == textureLevel
                    ? 0.0f
                    : std::clamp((strength[i] - textureLevel) / (smoothLevel - textureLevel), 0.0f,
                                 1.0f);
            weight[f] = kTextureWeight + (kSmoothWeight - kTextureWeight) * t;
        }
    };
    // The blurred difference of the result from the source, and the form of
    // the blurred source, where a free pixel's window reaches; all allocated
    // before a second thread starts, so nothing can throw while it runs.
    const std::size_t reached = reachedPixels.size();
    std::vector<colour::Rgb> error(reached, colour::Rgb{0, 0, 0});
    std::vector<LinearForm> forms(reached);
    std::vector<float> cost(reached);
    // The offers take about twice as long as the blur and the forms, and
    // need neither: most of them on a second core where one is free.
    const std::size_t split = free * 2 / 3;
    std::optional<std::thread> other;
    try {
        other.emplace(offer, 0, split);
    } catch (const std::system_error &) {
        offer(0, split);
    }
    // The Gaussian is symmetric: each is gathered from its own window.
    for (std::size_t r = 0; r < reached; ++r) {
        const std::size_t i = reachedPixels[r];
        const int x = int(i % std::size_t(w)), y = int(i / std::size_t(w));
        colour::Rgb blurred{0, 0, 0};
        window(x, y, [&](std::size_t from, float g) {
            const colour::Rgb p = source(from);
            const colour::Rgb &q = palette.linear[indices[from]];
            for (std::size_t k = 0; k < 3; ++k) {
                blurred[k] += g * p[k];
                error[r][k] += g * (q[k] - p[k]);
            }
        });
        forms[r] = linearFormAt(blurred);
        cost[r] = forms[r].size(error[r]);
    }
    offer(split, free);
    if (other)
        other->join();

    for (int pass = 0; pass < kPasses; ++pass) {
        bool changed = false;
        for (std::size_t f = 0; f < free; ++f) {
            const std::size_t at = freePixels[f];
            const int x = int(at % std::size_t(w)), y = int(at / std::size_t(w));
            const std::size_t current = indices[at];
            const colour::Rgb &now = palette.linear[current];
            float currentOwn = -1;
            for (std::size_t c = 0; c < offeredCount[f]; ++c)
                if (offered[f][c] == current)
                    currentOwn = own[f][c];
            if (currentOwn < 0)
                currentOwn =
                    colour::deltaE2000(colour::linearToCieLab(source(at)), palette.lab[current]);
            const LinearForm &form = forms[reachedSlot[at]];
            float bestGain = 0;
            std::size_t best = current;
            colour::Rgb bestDelta{};
            for (std::size_t c = 0; c < offeredCount[f]; ++c) {
                const std::size_t j = offered[f][c];
                if (j == current)
                    continue;
                const colour::Rgb delta{palette.linear[j][0] - now[0],
                                        palette.linear[j][1] - now[1],
                                        palette.linear[j][2] - now[2]};
                float change = own[f][c] - currentOwn;
                if (change - weight[f] * kSlack * form.size(delta) >= -bestGain)
                    continue;
                float blurredChange = 0;
                window(x, y, [&](std::size_t to, float g) {
                    const std::size_t r = reachedSlot[to];
                    const colour::Rgb e{error[r][0] + g * delta[0], error[r][1] + g * delta[1],
                                        error[r][2] + g * delta[2]};
                    blurredChange += forms[r].size(e) - cost[r];
                });
                change += weight[f] * blurredChange;
                if (-change > bestGain) {
                    bestGain = -change;
                    best = j;
                    bestDelta = delta;
                }
            }
            if (best == current)
                continue;
            changed = true;
            indices[at] = std::uint8_t(best);
            window(x, y, [&](std::size_t to, float g) {
                const std::size_t r = reachedSlot[to];
                for (std::size_t k = 0; k < 3; ++k)
                    error[r][k] += g * bestDelta[k];
                cost[r] = forms[r].size(error[r]);
            });
        }
        if (!changed)
            break;
    }
}
