#pragma once

#include "indexed_image.h"

#include <optional>
#include <vector>

// The colours of picture in the order they first occur, when there are at
// most maxColours of them.
std::optional<std::vector<Rgb8>> exactColours(const RgbImage &picture, int maxColours = 256);

// True when no two colours share the device's key (3 * blue + 7 * green +
// 9 * red); the device shows such a palette exactly.
bool keysDistinct(const std::vector<Rgb8> &palette);

// The palette with every colour whose key an earlier colour already holds
// moved to the colour nearest to it by CIEDE2000 whose key nobody holds.
std::vector<Rgb8> separateKeys(const std::vector<Rgb8> &palette);

// The picture as an IndexedImage over its own colours; colours must hold
// every colour of picture.
IndexedImage indexExactly(const RgbImage &picture, const std::vector<Rgb8> &colours);
