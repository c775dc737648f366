#pragma once

#include <cstdint>
#include <cstdio>

// What the first 24 bytes of a file say about it, read without decoding:
// the PNG signature, then the IHDR chunk with the width and height.
struct PngHeader {
    // NotPng: no PNG signature; Corrupt: a signature without a whole IHDR chunk.
    enum class Status { Ok, Unreadable, NotPng, Corrupt };
    Status status = Status::Unreadable;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Reads from the start of file; leaves the position after the bytes read.
PngHeader readPngHeader(std::FILE *file);
