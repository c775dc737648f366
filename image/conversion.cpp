#include "conversion.h"

#include "protocol.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

constexpr int kKeyCount = protocol::kColourKeys;
constexpr int kMaxKey = kKeyCount - 1;
constexpr std::int16_t kAbsent = -1;

using KeyTable = std::array<std::int16_t, kKeyCount>;

// Pixels come blue, green, red, then alpha when there are four channels.
int colourKey(const std::uint8_t *pixel, int channels)
{
    return protocol::colourKey(pixel[0], pixel[1], pixel[2], channels == 4 ? pixel[3] : 0);
}

// Gives every key value that no palette entry holds the position of the entry
// with the nearest key, the lower position on a tie. Only the nearest present
// key below and the nearest above can be nearest, and a table entry already
// holds the first position of its key, so two sweeps over the 5101 values do
// what scanning the 256 keys for each missing key would.
void fillNearest(KeyTable &position)
{
    std::array<int, kKeyCount> below{}; // the largest present key <= v, or -1
    int last = -1;
    for (int v = 0; v < kKeyCount; ++v) {
        if (position[v] != kAbsent)
            last = v;
        below[v] = last;
    }
    int above = -1; // the smallest present key > v, or -1
    for (int v = kMaxKey; v >= 0; --v) {
        if (position[v] != kAbsent) {
            above = v;
            continue;
        }
        const int lo = below[v];
        std::int16_t chosen;
        if (lo < 0) {
            chosen = position[above];
        } else if (above < 0) {
            chosen = position[lo];
        } else if (v - lo < above - v) {
            chosen = position[lo];
        } else if (above - v < v - lo) {
            chosen = position[above];
        } else {
            chosen = std::min(position[lo], position[above]);
        }
        position[v] = chosen;
    }
}

} // namespace

std::vector<std::uint8_t> convertPicture(const Picture &picture, const RowProgress &onRow)
{
    const int channels = picture.channels;
    if ((channels != 3 && channels != 4) || picture.rows < 0 || picture.cols < 0)
        return {};
    const std::size_t pixelCount = std::size_t(picture.rows) * std::size_t(picture.cols);
    if (picture.pixels.size() < pixelCount * std::size_t(channels))
        return {};

    std::vector<std::uint8_t> out(protocol::kPaletteBytes, 0);
    out.reserve(protocol::kPaletteBytes + pixelCount);

    // Palette pass: keys in the order they first occur, at most 256 of them.
    // position[key] is the first palette position that holds the key.
    KeyTable position;
    position.fill(kAbsent);
    std::size_t used = 0;
    bool missingKeys = false;
    const std::uint8_t *pixel = picture.pixels.data();
    for (std::size_t i = 0; i < pixelCount; ++i, pixel += channels) {
        const int key = colourKey(pixel, channels);
        if (position[key] != kAbsent)
            continue;
        if (used == protocol::kPaletteEntries) {
            missingKeys = true;
            continue;
        }
        position[key] = static_cast<std::int16_t>(used);
        std::uint8_t *entry = out.data() + 4 * used;
        entry[0] = pixel[0];
        entry[1] = pixel[1];
        entry[2] = pixel[2];
        entry[3] = channels == 4 ? pixel[3] : 255;
        ++used;
    }

    // Fill: the remaining entries stay four zero bytes with the key 0, so the
    // first of them is where key 0 is found when no real entry holds it.
    if (used < protocol::kPaletteEntries && position[0] == kAbsent)
        position[0] = static_cast<std::int16_t>(used);

    if (missingKeys)
        fillNearest(position);

    // Index pass: every key now maps straight to its palette position.
    pixel = picture.pixels.data();
    for (int row = 0; row < picture.rows; ++row) {
        if (onRow)
            onRow(row);
        for (int col = 0; col < picture.cols; ++col, pixel += channels)
            out.push_back(static_cast<std::uint8_t>(position[colourKey(pixel, channels)]));
    }
    return out;
}
