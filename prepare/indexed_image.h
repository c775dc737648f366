#pragma once

#include "rgb_image.h"

#include <array>
#include <cstdint>
#include <vector>

using Rgb8 = std::array<std::uint8_t, 3>; // red, green, blue

// A picture of at most 256 colours: a palette and one index a pixel.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb8> palette;
    std::vector<std::uint8_t> indices;

    RgbImage toRgb() const;
};
