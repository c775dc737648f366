#pragma once

#include <cstdint>
#include <vector>

// A decoded picture: rows x cols pixels, channels bytes each, in the order
// blue, green, red and, with four channels, alpha; rows packed top to bottom.
struct Picture {
    int rows = 0;
    int cols = 0;
    int channels = 0;
    std::vector<std::uint8_t> pixels;
};
