#pragma once

#include "conversion.h"

#include <cstdint>
#include <string>
#include <vector>

// Why a file is not made into a transfer image; the front ends hold the words.
enum class ImageRefusal {
    None,
    Unreadable,        // missing, a folder, no permission, or the system failed
    NotPng,            //
    CorruptPng,        // cut short or damaged
    WrongSize,         // any other width and height than the screen's
    UnsupportedFormat, // not 3 or 4 channels of 8 bits
};
inline constexpr int kImageRefusals = int(ImageRefusal::UnsupportedFormat) + 1;

struct GeneratedImage {
    bool ok = false;
    std::vector<std::uint8_t> bytes;           // the transfer image when ok
    ImageRefusal refusal = ImageRefusal::None; // when not ok
};

// Decodes the PNG file at path, checks it and converts it. Never throws.
GeneratedImage generateTransferImage(const std::string &path, const RowProgress &onRow = {});
