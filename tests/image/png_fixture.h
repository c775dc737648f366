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

// The signature and an IHDR chunk with a valid CRC, and nothing after them.
std::vector<std::uint8_t> headerOnly(std::uint32_t width, std::uint32_t height);

// An 8-bit PNG of a 3- or 4-channel picture (blue first, as OpenCV gives it).
std::vector<std::uint8_t> encodePicture(const Picture &picture);

void writeFile(const std::string &path, const std::vector<std::uint8_t> &bytes);

// A temporary directory removed with its contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string file(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace png_fixture
