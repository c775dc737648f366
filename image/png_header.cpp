#include "png_header.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// PNG specification (ISO/IEC 15948), 5.2 and 11.2.2: the eight-byte
// signature, then IHDR first with a 13-byte body that starts with the width
// and the height, four bytes each, most significant first.
constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 4 + 4;

std::uint32_t bigEndian32(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

} // namespace

PngHeader readPngHeader(const std::string &path)
{
    PngHeader header;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return header; // Unreadable: missing, a directory, or a device
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return header;

    std::array<std::uint8_t, kHeaderBytes> bytes{};
    file.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(bytes.size()));
    const auto got = static_cast<std::size_t>(file.gcount());
    if (file.bad())
        return header;

    header.status = PngHeader::Status::NotPng;
    if (got < kSignature.size() ||
        std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) != 0)
        return header;
    header.status = PngHeader::Status::Corrupt;
    if (got < kHeaderBytes || bigEndian32(bytes.data() + 8) != 13 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return header;

    header.status = PngHeader::Status::Ok;
    header.width = bigEndian32(bytes.data() + 16);
    header.height = bigEndian32(bytes.data() + 20);
    return header;
}
