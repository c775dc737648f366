#pragma once

#include "picture.h"

#include <cstdint>
#include <string>
#include <vector>

// PNG files written by hand for the tests, so that every kind the decoder may
// meet (grey, grey with alpha, paletted, 16-bit, a bare header) can be made
// without an encoder that refuses some of them. The data go in stored
// (uncompressed) deflate blocks.
namespace png_fixture {

// PNG colour types (PNG specification, 11.2.2).
enum ColourType : std::uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

// samples: the rows without filter bytes, as the PNG stores them (red first,
// 16-bit samples most significant byte first). plte: red, green, blue triples.
std::vector<std::uint8_t> encode(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                                 ColourType colourType, const std::vector<std::uint8_t> &samples,
                                 const std::vector<std::uint8_t> &plte = {});

// A PNG described sample by sample, for cases that need interlacing,
// transparency, low bit depths or extra chunks.
struct Chunk {
    std::string type;
    std::vector<std::uint8_t> body;
};
struct PngRecipe {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 8;
    ColourType colourType = Rgb;
    bool interlaced = false;            // Adam7
    std::vector<std::uint16_t> samples; // width * height * samplesPerPixel, red first
    std::vector<std::uint8_t> plte;     // red, green, blue triples; no PLTE when empty
    std::vector<std::uint8_t> trns;     // the tRNS chunk's body; none when empty
    std::vector<Chunk> ancillary;       // written between IHDR and the image data
};
std::vector<std::uint8_t> encode(const PngRecipe &recipe);
int samplesPerPixel(ColourType colourType);

// One chunk with its length and CRC, to build broken files from.
std::vector<std::uint8_t> chunk(const Chunk &chunk);

// Writes recipe (8-bit, not interlaced) to path with zeroBytes of zeros
// inflating after its last row, inside the same compressed stream: a file
// of about a thousandth of zeroBytes, written as it is compressed.
void writeWithTrailingZeros(const std::string &path, const PngRecipe &recipe, std::uint64_t zeroBytes);

// A zlib stream of count zeros, about a thousandth of count long.
std::vector<std::uint8_t> compressedZeros(std::uint64_t count);

// The signature and an IHDR chunk with a valid CRC, and nothing after them.
std::vector<std::uint8_t> headerOnly(std::uint32_t width, std::uint32_t height);

// An 8-bit PNG of a 3- or 4-channel picture (blue first, as the decoder gives it).
std::vector<std::uint8_t> encodePicture(const Picture &picture);

void writeFile(const std::string &path, const std::vector<std::uint8_t> &bytes);

} // namespace png_fixture
