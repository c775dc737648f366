#pragma once

#include "picture.h"

#include <cstdint>
#include <functional>
#include <vector>

using RowProgress = std::function<void(int row)>;

// The transfer image of a picture with 3 or 4 channels: the 256-entry palette
// (blue, green, red, alpha) then one palette index per pixel, row by row.
// onRow is told the number of each row as the index pass reaches it.
std::vector<std::uint8_t> convertPicture(const Picture &picture, const RowProgress &onRow = {});
