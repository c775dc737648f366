#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An opaque sRGB picture, 3 bytes a pixel in the order red, green, blue, rows
// packed top to bottom.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    RgbImage() = default;
    RgbImage(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h) * 3) {}

    std::size_t pixelCount() const { return std::size_t(width) * std::size_t(height); }
    std::uint8_t *at(int x, int y) { return pixels.data() + (std::size_t(y) * width + x) * 3; }
    const std::uint8_t *at(int x, int y) const
    {
        return pixels.data() + (std::size_t(y) * width + x) * 3;
    }
    bool operator==(const RgbImage &) const = default;
};
