#include "png_header.h"

#include "png_signature.h"

#include <array>
#include <cstring>

namespace {

// PNG specification (ISO/IEC 15948), 5.2 and 11.2.2: the eight-byte
// signature, then IHDR first with a 13-byte body that starts with the width
// and the height, four bytes each, most significant first.
constexpr std::size_t kHeaderBytes = protocol::kPngSignature.size() + 4 + 4 + 4 + 4;

std::uint32_t bigEndian32(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

} // namespace

PngHeader readPngHeader(std::FILE *file)
{
    PngHeader header;
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return header;
    std::array<std::uint8_t, kHeaderBytes> bytes{};
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    if (std::ferror(file))
        return header;

    header.status = PngHeader::Status::NotPng;
    if (!protocol::isPngSignature(bytes.data(), got))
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
