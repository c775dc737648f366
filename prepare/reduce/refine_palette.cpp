#include "refine_palette.h"

#include "colour.h"
#include "lab_palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// All settings measured on twelve photos (docs/performance.md).
// Rounds of k-means; the figures still improve a little up to 40.
constexpr int kRounds = 30;
// After the first round a pixel is offered only the colour it had and that
// colour's nearest neighbours: a full search costs several times more, and
// the nearest colour hardly ever lies further away.
constexpr int kNeighbours = 16;
// A full search ranks the few nearest in plain CIELAB.
constexpr std::size_t kSearched = 6;
// When the two best by the local form of CIEDE2000 are this close (a ratio
// of distances), the formula itself decides; it is within 10 % of the form.
constexpr float kTieRatio = 1.1f;
// Weiszfeld's weight 1 / (d + kSoftening) makes each colour a median of its
// pixels, which the per-pixel figure prefers; the softening keeps the weight
// finite at d = 0. The blurred figure, which prefers the mean, is served by
// the dither search instead (3 here cost 0.002 per pixel for 0.001 blurred).
constexpr float kSoftening = 0.3f;
// Colours moved a round from where they help least to where the error is
// largest, until kSettlingRounds before the end.
constexpr int kMovesPerRound = 8;
constexpr int kSettlingRounds = 5;

// A colour of the picture and how many pixels have it.
struct Sample {
    colour::Lab lab;
    colour::LocalDeltaE form;
    float count;
};

std::vector<Sample> samplesOf(const RgbImage &picture)
{
    std::vector<std::uint32_t> packed(picture.pixelCount());
    for (std::size_t i = 0; i < packed.size(); ++i) {
        const std::uint8_t *p = picture.pixels.data() + 3 * i;
        packed[i] = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
    std::sort(packed.begin(), packed.end());
    std::vector<Sample> samples;
    for (std::size_t i = 0; i < packed.size();) {
        std::size_t end = i + 1;
        while (end < packed.size() && packed[end] == packed[i])
            ++end;
        const std::uint32_t c = packed[i];
        const colour::Lab lab =
            colour::cieLabOf(std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c));
        samples.push_back({lab, colour::localDeltaE2000(lab), float(end - i)});
        i = end;
    }
    return samples;
}

colour::Lab labOf(const Rgb8 &c)
{
    return colour::cieLabOf(c[0], c[1], c[2]);
}

struct Choice {
    std::size_t index = 0;
    float distance = 0; // CIEDE2000 to the chosen colour
    float second = 0;   // to the next best candidate
};

Choice choose(const Sample &s, const std::vector<colour::Lab> &centres,
              const std::size_t *candidates, std::size_t count)
{
    constexpr float kFar = 1000.0f; // more than any two colours differ
    std::array<float, kNeighbours + 1> squared{};
    Choice choice{candidates[0], kFar, kFar};
    float best = std::numeric_limits<float>::max(), next = best;
    for (std::size_t c = 0; c < count; ++c) {
        squared[c] = s.form.squared(s.lab, centres[candidates[c]]);
        if (squared[c] < best) {
            next = best;
            best = squared[c];
            choice.index = candidates[c];
        } else if (squared[c] < next) {
            next = squared[c];
        }
    }
    const float tie = best * kTieRatio * kTieRatio;
    if (count < 2 || next > tie) {
        choice.distance = std::sqrt(best);
        choice.second = count < 2 ? kFar : std::sqrt(next);
        return choice;
    }
    for (std::size_t c = 0; c < count; ++c) {
        if (squared[c] > tie) {
            choice.second = std::min(choice.second, std::sqrt(squared[c]));
            continue;
        }
        const float d = colour::deltaE2000(s.lab, centres[candidates[c]]);
        if (d < choice.distance) {
            choice.second = choice.distance;
            choice.distance = d;
            choice.index = candidates[c];
        } else if (d < choice.second) {
            choice.second = d;
        }
    }
    return choice;
}

// Each centre followed by its kNeighbours nearest (fewer in a small palette),
// nearest first. Built every round, so kept cheap: each distance once, and a
// short sorted list that most candidates fail to enter at its first compare.
std::vector<std::size_t> neighbourTable(const std::vector<colour::Lab> &centres, std::size_t n)
{
    const std::size_t count = centres.size();
    std::vector<float> distance(count * count);
    for (std::size_t j = 0; j < count; ++j)
        for (std::size_t k = j + 1; k < count; ++k)
            distance[j * count + k] = distance[k * count + j] =
                LabPalette::distance2(centres[j], centres[k]);
    std::vector<std::size_t> table(count * (n + 1));
    std::array<std::pair<float, std::size_t>, kNeighbours> nearest{};
    for (std::size_t j = 0; j < count; ++j) {
        std::size_t kept = 0;
        const float *row = distance.data() + j * count;
        for (std::size_t k = 0; k < count; ++k) {
            if (k == j || (kept == n && (n == 0 || row[k] >= nearest[n - 1].first)))
                continue;
            std::size_t at = kept < n ? kept++ : n - 1;
            for (; at > 0 && nearest[at - 1].first > row[k]; --at)
                nearest[at] = nearest[at - 1];
            nearest[at] = {row[k], k};
        }
        std::size_t *out = table.data() + j * (n + 1);
        out[0] = j;
        for (std::size_t k = 0; k < n; ++k)
            out[k + 1] = nearest[k].second;
    }
    return table;
}

// What a round learns about each centre from its pixels.
struct Cluster {
    std::array<double, 3> weightedSum{0, 0, 0};
    double weight = 0;
    double error = 0;   // the sum of its pixels' CIEDE2000
    double removal = 0; // what the error would grow by without this colour
    float worst = -1;   // the largest CIEDE2000 of a pixel, and that pixel
    colour::Lab worstLab{};
};

// k-means leaves colours where they serve a few pixels that a neighbour would
// serve almost as well; such a colour goes to split the cluster with the
// largest error, halfway to that cluster's worst pixel.
void moveLeastUseful(std::vector<colour::Lab> &centres, const std::vector<Cluster> &clusters,
                     std::vector<bool> &moved)
{
    std::vector<std::size_t> byRemoval(centres.size()), byError(centres.size());
    for (std::size_t j = 0; j < centres.size(); ++j)
        byRemoval[j] = byError[j] = j;
    std::sort(byRemoval.begin(), byRemoval.end(), [&](std::size_t a, std::size_t b) {
        return clusters[a].removal < clusters[b].removal;
    });
    std::sort(byError.begin(), byError.end(),
              [&](std::size_t a, std::size_t b) { return clusters[a].error > clusters[b].error; });
    std::vector<bool> touched(centres.size(), false);
    int moves = 0;
    for (std::size_t a = 0, b = 0;
         moves < kMovesPerRound && a < byRemoval.size() && b < byError.size();) {
        const std::size_t from = byRemoval[a], to = byError[b];
        if (touched[from]) {
            ++a;
            continue;
        }
        if (touched[to] || to == from || clusters[to].worst < 0) {
            ++b;
            continue;
        }
        if (clusters[from].removal >= 0.5 * clusters[to].error)
            break;
        for (std::size_t k = 0; k < 3; ++k)
            centres[from][k] = (centres[to][k] + clusters[to].worstLab[k]) / 2.0f;
        touched[from] = touched[to] = moved[from] = true;
        ++moves;
        ++a;
        ++b;
    }
}

// The byte triple, among the eight around the centre, with the least CIEDE2000
// over the centre's pixels: rounding each channel alone can cost more than a
// tight cluster's own spread.
void roundToBytes(const std::vector<Sample> &samples, const std::vector<std::size_t> &assigned,
                  const std::vector<colour::Lab> &centres, std::vector<Rgb8> &palette)
{
    std::vector<std::array<Rgb8, 8>> corners(centres.size());
    std::vector<std::array<colour::Lab, 8>> cornerLab(centres.size());
    for (std::size_t j = 0; j < centres.size(); ++j) {
        const colour::Rgb linear = colour::cieLabToLinear(centres[j]);
        std::array<int, 3> low{}, high{};
        for (std::size_t k = 0; k < 3; ++k) {
            const int nearest = colour::toSrgb(linear[k]);
            const bool above = linear[k] >= colour::toLinear(std::uint8_t(nearest));
            low[k] = above ? nearest : std::max(nearest - 1, 0);
            high[k] = above ? std::min(nearest + 1, 255) : nearest;
        }
        for (std::size_t c = 0; c < 8; ++c) {
            for (std::size_t k = 0; k < 3; ++k)
                corners[j][c][k] = std::uint8_t((c >> k) & 1 ? high[k] : low[k]);
            cornerLab[j][c] = labOf(corners[j][c]);
        }
    }
    std::vector<std::array<double, 8>> cost(centres.size());
    for (auto &c : cost)
        c.fill(0);
    std::vector<bool> used(centres.size(), false);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample &s = samples[i];
        const std::size_t j = assigned[i];
        used[j] = true;
        for (std::size_t c = 0; c < 8; ++c)
            cost[j][c] += s.count * std::sqrt(s.form.squared(s.lab, cornerLab[j][c]));
    }
    for (std::size_t j = 0; j < centres.size(); ++j) {
        if (used[j]) {
            palette[j] = corners[j][std::size_t(std::min_element(cost[j].begin(), cost[j].end()) -
                                                cost[j].begin())];
        } else {
            const colour::Rgb linear = colour::cieLabToLinear(centres[j]);
            palette[j] = {colour::toSrgb(linear[0]), colour::toSrgb(linear[1]),
                          colour::toSrgb(linear[2])};
        }
    }
}

} // namespace

void refinePalette(const RgbImage &picture, std::vector<Rgb8> &palette)
{
    if (palette.empty() || picture.pixelCount() == 0)
        return;
    const std::vector<Sample> samples = samplesOf(picture);
    std::vector<colour::Lab> centres;
    for (const Rgb8 &c : palette)
        centres.push_back(labOf(c));
    const std::size_t neighbours = std::min<std::size_t>(kNeighbours, centres.size() - 1);
    std::vector<std::size_t> assigned(samples.size(), 0);
    std::vector<bool> moved(centres.size(), false);
    // kRounds rounds of assigning and moving, then a last assignment for the
    // rounding.
    for (int round = 0;; ++round) {
        const LabPalette sorted(centres);
        const std::vector<std::size_t> table =
            round > 0 ? neighbourTable(centres, neighbours) : std::vector<std::size_t>();
        std::vector<Cluster> clusters(centres.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const Sample &s = samples[i];
            Choice choice;
            if (round == 0 || moved[assigned[i]]) {
                std::array<std::pair<float, std::size_t>, kSearched> nearest;
                sorted.nearest(s.lab, nearest);
                std::array<std::size_t, kSearched> candidates{};
                std::size_t count = 0;
                for (; count < kSearched && nearest[count].second != LabPalette::kNone; ++count)
                    candidates[count] = nearest[count].second;
                choice = choose(s, centres, candidates.data(), count);
            } else {
                choice = choose(s, centres, table.data() + assigned[i] * (neighbours + 1),
                                neighbours + 1);
            }
            assigned[i] = choice.index;
            Cluster &cluster = clusters[choice.index];
            const double w = s.count / (choice.distance + kSoftening);
            for (std::size_t k = 0; k < 3; ++k)
                cluster.weightedSum[k] += w * s.lab[k];
            cluster.weight += w;
            cluster.error += s.count * choice.distance;
            cluster.removal += s.count * std::max(0.0f, choice.second - choice.distance);
            if (choice.distance > cluster.worst) {
                cluster.worst = choice.distance;
                cluster.worstLab = s.lab;
            }
        }
        if (round == kRounds)
            break;
        for (std::size_t j = 0; j < centres.size(); ++j)
            if (clusters[j].weight > 0)
                for (std::size_t k = 0; k < 3; ++k)
                    centres[j][k] = float(clusters[j].weightedSum[k] / clusters[j].weight);
        std::fill(moved.begin(), moved.end(), false);
        if (round < kRounds - kSettlingRounds)
            moveLeastUseful(centres, clusters, moved);
    }
    roundToBytes(samples, assigned, centres, palette);
}
