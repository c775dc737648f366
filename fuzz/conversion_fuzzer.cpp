// The conversion with any shape: rows, columns and channels as the fuzzer
// likes, buffers short or whole. A shape it can't take gives nothing; one it
// takes gives the palette and one index per pixel, and the device's picture
// (the render of the transfer image) is the source picture itself, once
// pixels that share a colour key are taken as the first colour with that key.
// With more than 256 keys, every later key goes to the nearest palette key.
#include "conversion.h"
#include "fuzz_check.h"
#include "protocol.h"
#include "render.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

int colourKey(const std::uint8_t *pixel, int channels)
{
    return 3 * pixel[0] + 7 * pixel[1] + 9 * pixel[2] + (channels == 4 ? pixel[3] : 0);
}

std::array<std::uint8_t, 4> entryOf(const std::uint8_t *pixel, int channels)
{
    return {pixel[0], pixel[1], pixel[2], std::uint8_t(channels == 4 ? pixel[3] : 255)};
}

// The position whose key is nearest, the lowest position on a tie.
std::size_t nearest(const std::vector<int> &keys, int key)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (std::abs(keys[i] - key) < std::abs(keys[best] - key))
            best = i;
    return best;
}

void checkTransferImage(const Picture &picture, const Bytes &out)
{
    const int channels = picture.channels;
    const std::size_t pixels = std::size_t(picture.rows) * std::size_t(picture.cols);
    FUZZ_CHECK(out.size() == protocol::kPaletteBytes + pixels);

    // The palette as the scan order makes it: first colour of each key.
    constexpr int kKeys = 5101; // 0 to 3*255 + 7*255 + 9*255 + 255
    constexpr int kAbsent = -1;
    std::vector<int> keys;
    std::vector<int> positionOfKey(kKeys, kAbsent);
    std::vector<std::array<std::uint8_t, 4>> entries;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t *pixel = picture.pixels.data() + i * channels;
        const int key = colourKey(pixel, channels);
        if (positionOfKey[key] != kAbsent || keys.size() == protocol::kPaletteEntries)
            continue;
        positionOfKey[key] = static_cast<int>(keys.size());
        keys.push_back(key);
        entries.push_back(entryOf(pixel, channels));
    }
    for (std::size_t e = 0; e < protocol::kPaletteEntries; ++e) {
        const std::uint8_t *entry = out.data() + 4 * e;
        const std::array<std::uint8_t, 4> expected =
            e < entries.size() ? entries[e] : std::array<std::uint8_t, 4>{};
        FUZZ_CHECK(std::equal(expected.begin(), expected.end(), entry));
    }

    const Bytes shown = renderTransferImage(out, picture.rows, picture.cols);
    FUZZ_CHECK(shown.size() == 4 * pixels);
    std::vector<int> nearestOfKey(kKeys, kAbsent);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t *pixel = picture.pixels.data() + i * channels;
        const int key = colourKey(pixel, channels);
        const bool inPalette = positionOfKey[key] != kAbsent;
        if (!inPalette && nearestOfKey[key] == kAbsent)
            nearestOfKey[key] = static_cast<int>(nearest(keys, key));
        const int index = inPalette ? positionOfKey[key] : nearestOfKey[key];
        FUZZ_CHECK(out[protocol::kPaletteBytes + i] == index);
        if (inPalette)
            FUZZ_CHECK(std::equal(entries[index].begin(), entries[index].end(),
                                  shown.begin() + std::ptrdiff_t(4 * i)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    Picture picture;
    picture.rows = input.ConsumeIntegralInRange(-2, 160);
    picture.cols = input.ConsumeIntegralInRange(-2, 360);
    picture.channels = input.ConsumeIntegralInRange(0, 5);
    const bool repeat = input.ConsumeBool();
    const std::size_t cut = input.ConsumeIntegralInRange<std::size_t>(0, 3);
    Bytes seed = input.ConsumeRemainingBytes<std::uint8_t>();

    // Repeating the bytes makes whole pictures of many pixels from a short
    // input; the cut then makes the buffer a little short of whole.
    const bool shapeOk =
        picture.rows >= 0 && picture.cols >= 0 && (picture.channels == 3 || picture.channels == 4);
    const std::size_t whole = shapeOk ? std::size_t(picture.rows) * std::size_t(picture.cols) *
                                            std::size_t(picture.channels)
                                      : 0;
    if (repeat && !seed.empty()) {
        picture.pixels.resize(whole > cut ? whole - cut : 0);
        for (std::size_t i = 0; i < picture.pixels.size(); ++i)
            picture.pixels[i] = seed[i % seed.size()];
    } else {
        picture.pixels = std::move(seed);
    }

    const Bytes out = convertPicture(picture);
    if (!shapeOk || picture.pixels.size() < whole) {
        FUZZ_CHECK(out.empty());
        return 0;
    }
    checkTransferImage(picture, out);
    return 0;
}
