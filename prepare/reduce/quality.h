#pragma once

#include "rgb_image.h"

// How far a picture is from a reference of the same size, as the mean
// CIEDE2000 over the pixels.
struct Difference {
    double perPixel = 0; // pixel against pixel
    // Both pictures first blurred by a Gaussian of 1 pixel in linear light, as
    // an eye at a normal distance sees a dither: a simple form of S-CIELAB
    // (Zhang and Wandell, 1996).
    double blurred = 0;
};

Difference difference(const RgbImage &reference, const RgbImage &picture);

// The CIEDE2000 of both pictures blurred by a Gaussian of sigma pixels in
// linear light: its mean and its 99th percentile. With sigma 2 it shows the
// contour rings of a gradient that a dither is meant to break, and not the
// dither itself.
struct Spread {
    double mean = 0;
    double p99 = 0;
};

Spread blurredSpread(const RgbImage &reference, const RgbImage &picture, float sigma);
