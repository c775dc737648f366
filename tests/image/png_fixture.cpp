#include "png_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace png_fixture {

namespace {

void put32(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// CRC-32 of the PNG specification, annex D.
std::uint32_t crc32(const std::uint8_t *data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

void putChunk(std::vector<std::uint8_t> &out, const char *type,
              const std::vector<std::uint8_t> &body)
{
    put32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

// The eight bytes every PNG file starts with (PNG specification, 5.2).
std::vector<std::uint8_t> signature()
{
    return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}

std::vector<std::uint8_t> ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                               ColourType colourType)
{
    std::vector<std::uint8_t> body;
    put32(body, width);
    put32(body, height);
    body.push_back(bitDepth);
    body.push_back(colourType);
    body.push_back(0); // deflate
    body.push_back(0); // adaptive filtering
    body.push_back(0); // no interlace
    return body;
}

// A zlib stream (RFC 1950) of stored deflate blocks (RFC 1951, 3.2.4).
std::vector<std::uint8_t> zlibStored(const std::vector<std::uint8_t> &data)
{
    std::vector<std::uint8_t> out = {0x78, 0x01};
    std::size_t offset = 0;
    do {
        const std::size_t size = std::min<std::size_t>(65535, data.size() - offset);
        const bool last = offset + size == data.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(size & 0xFF));
        out.push_back(static_cast<std::uint8_t>(size >> 8));
        out.push_back(static_cast<std::uint8_t>(~size & 0xFF));
        out.push_back(static_cast<std::uint8_t>((~size >> 8) & 0xFF));
        out.insert(out.end(), data.begin() + std::ptrdiff_t(offset),
                   data.begin() + std::ptrdiff_t(offset + size));
        offset += size;
    } while (offset < data.size());
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(out, (b << 16) | a);
    return out;
}

int samplesPerPixel(ColourType colourType)
{
    switch (colourType) {
    case Grey:
    case Palette:
        return 1;
    case GreyAlpha:
        return 2;
    case Rgb:
        return 3;
    case Rgba:
        return 4;
    }
    return 1;
}

} // namespace

std::vector<std::uint8_t> encode(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                                 ColourType colourType, const std::vector<std::uint8_t> &samples,
                                 const std::vector<std::uint8_t> &plte)
{
    const std::size_t rowBytes =
        (std::size_t(width) * samplesPerPixel(colourType) * bitDepth + 7) / 8;
    if (samples.size() != rowBytes * height)
        throw std::invalid_argument("png_fixture::encode: wrong number of samples");
    std::vector<std::uint8_t> filtered;
    filtered.reserve((rowBytes + 1) * height);
    for (std::uint32_t row = 0; row < height; ++row) {
        filtered.push_back(0); // filter type None
        const auto begin = samples.begin() + std::ptrdiff_t(row * rowBytes);
        filtered.insert(filtered.end(), begin, begin + std::ptrdiff_t(rowBytes));
    }
    std::vector<std::uint8_t> out = signature();
    putChunk(out, "IHDR", ihdr(width, height, bitDepth, colourType));
    if (!plte.empty())
        putChunk(out, "PLTE", plte);
    putChunk(out, "IDAT", zlibStored(filtered));
    putChunk(out, "IEND", {});
    return out;
}

std::vector<std::uint8_t> headerOnly(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> out = signature();
    putChunk(out, "IHDR", ihdr(width, height, 8, Rgba));
    return out;
}

std::vector<std::uint8_t> encodePicture(const Picture &picture)
{
    std::vector<std::uint8_t> samples = picture.pixels;
    for (std::size_t i = 0; i + 2 < samples.size(); i += std::size_t(picture.channels))
        std::swap(samples[i], samples[i + 2]); // blue first -> red first
    return encode(std::uint32_t(picture.cols), std::uint32_t(picture.rows), 8,
                  picture.channels == 4 ? Rgba : Rgb, samples);
}

void writeFile(const std::string &path, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "image_test.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

} // namespace png_fixture
