#pragma once

#include "picture.h"

#include <cstdint>
#include <string>

// A PNG file decoded into 8-bit blue, green, red and, when the file has an
// alpha channel or a tRNS chunk, alpha. Grey pictures and 16-bit samples are
// Unsupported; the file is still decoded to tell them from corrupt ones.
struct DecodedPng {
    enum class Status { Ok, Unreadable, NotPng, Corrupt, WrongSize, Unsupported };
    Status status = Status::Unreadable;
    Picture picture; // filled when Ok
};

// Decodes the file at path when its header says width x height pixels;
// nothing else is allocated for a file of another size. Never prints, never
// throws for a bad file (only std::bad_alloc may escape).
DecodedPng decodePng(const std::string &path, std::uint32_t width, std::uint32_t height);
