#pragma once

#include "rgb_image.h"

// What the device shows for an opaque 342 x 134 picture: the picture through
// the device's own conversion (keys, palette, nearest key) and back.
RgbImage deviceView(const RgbImage &picture);
