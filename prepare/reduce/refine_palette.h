#pragma once

#include "indexed_image.h"

#include <vector>

// Moves the colours of palette (libimagequant's, whose measure is its own
// gamma space) to where they make the mean CIEDE2000 of picture's pixels to
// their nearest colour small: k-means in CIELAB, each pixel assigned by
// CIEDE2000, each colour a weighted median rather than a mean (the figure is
// a mean distance, not a mean square), colours that help least moved to
// where the error is largest, and each colour rounded to the sRGB byte triple
// that serves its pixels best. The palette keeps its size.
void refinePalette(const RgbImage &picture, std::vector<Rgb8> &palette);
