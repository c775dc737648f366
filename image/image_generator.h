#pragma once

#include "conversion.h"

#include <cstdint>
#include <string>
#include <vector>

struct GeneratedImage {
    bool ok = false;
    std::vector<std::uint8_t> bytes; // the transfer image when ok
    std::string error;               // the operator's message when not ok
    bool wrongSize = false;          // refused for its width and height
};

// Decodes the PNG file at path, checks it and converts it. Never throws.
GeneratedImage generateTransferImage(const std::string &path, const RowProgress &onRow = {});
