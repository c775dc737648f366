#pragma once

#include "colour.h"
#include "lab_palette.h"
#include "rgb_image.h"

#include <cstdint>
#include <vector>

// A palette as the search uses it: each colour in linear light and in
// CIELAB, by index, and sorted for the search of the nearest.
struct SearchPalette {
    const std::vector<colour::Rgb> &linear;
    const std::vector<colour::Lab> &lab;
    const LabPalette &sorted;
};

// Improves indices, an error diffusion of picture, by direct search: each
// pixel whose strength is above 0 may take another of its few nearest colours
// when that lowers its own CIEDE2000 plus a weight times the CIEDE2000 of the
// picture seen blurred (a Gaussian of 1 pixel in linear light) around it.
// The weight goes from its texture value where strength is textureLevel to
// its gradient value where strength is smoothLevel. Pixels of strength 0 keep
// their colour.
void searchDither(const RgbImage &picture, const SearchPalette &palette,
                  const std::vector<float> &strength, float textureLevel, float smoothLevel,
                  std::vector<std::uint8_t> &indices);
