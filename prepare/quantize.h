#pragma once

#include "indexed_image.h"

#include <optional>
#include <vector>

// At most maxColours colours for picture: libimagequant's palette, refined
// by refinePalette for CIEDE2000. Empty when the library fails (out of
// memory).
std::vector<Rgb8> quantizePalette(const RgbImage &picture, int maxColours = 256);

// Each pixel of picture mapped to a colour of palette (at most 256 entries),
// with Floyd-Steinberg error diffusion of the given strength (0 = none,
// 1 = full); the palette's colours are kept exactly.
IndexedImage remap(const RgbImage &picture, const std::vector<Rgb8> &palette, float dithering);
