#pragma once

#include "indexed_image.h"

#include <optional>
#include <vector>

// At most maxColours colours for picture: libimagequant's palette, refined
// by refinePalette for CIEDE2000. Empty when the library fails (out of
// memory).
std::vector<Rgb8> quantizePalette(const RgbImage &picture, int maxColours = 256);

// Each pixel of picture mapped to a colour of palette (at most 256 entries),
// with Floyd-Steinberg error diffusion whose strength follows the picture
// (0 = none, 1 = full): none where the pixel and its neighbours are one
// colour of the palette (flat areas stay speckle-free), smoothDithering
// where they differ by a step or two of a gradient (to break its contour
// rings), dithering in texture. smoothDithering below 0 means dithering
// everywhere. When dithering, a direct search then lets each pixel that took
// error choose again by its own and the blurred picture's CIEDE2000
// (searchDither). The palette's colours are kept exactly.
IndexedImage remap(const RgbImage &picture, const std::vector<Rgb8> &palette, float dithering,
                   float smoothDithering = -1);
