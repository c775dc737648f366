/*
 * Reads a PNG's chunks in turn through one 64 KiB buffer, so memory use doesn't grow with the
 * lengths the file claims. Each turn of the loop takes the length and type, the body and the CRC;
 * it ends at the first fault, or at IEND. The stream position is not restored, so a caller that
 * goes on to decode must seek first.
 */
#include "png_chunks.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

std::uint32_t bigEndian32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isKnownCritical(const unsigned char *type)
{
    for (const char *known : {"IHDR", "PLTE", "IDAT", "IEND"}) {
        if (std::memcmp(type, known, 4) == 0)
            return true;
    }
    return false;
}

} // namespace

PngChunks checkPngChunks(std::FILE *file)
{
    if (std::fseek(file, 8, SEEK_SET) != 0)
        return PngChunks::Unreadable;
    std::vector<unsigned char> buffer(64 * 1024);
    // fread comes up short for two reasons: a read error means Unreadable, a file that ends early
    // means Broken.
    const auto shortRead = [file] {
        return std::ferror(file) ? PngChunks::Unreadable : PngChunks::Broken;
    };
    for (;;) {
        std::array<unsigned char, 8> head{};
        if (std::fread(head.data(), 1, head.size(), file) != head.size())
            return shortRead();
        const std::uint32_t length = bigEndian32(head.data());
        const unsigned char *type = head.data() + 4;
        if (length > kPngChunkMax ||
            !(isLetter(type[0]) && isLetter(type[1]) && isLetter(type[2]) && isLetter(type[3])))
            return PngChunks::Broken;
        // Bit 5 of the first type byte clear: critical (ISO/IEC 15948, 5.4).
        const bool critical = (type[0] & 0x20) == 0;
        if (critical && !isKnownCritical(type))
            return PngChunks::Broken;

        // The CRC covers the type and the body but not the length, so it starts from the type.
        uLong crc = crc32(0L, type, 4);
        std::uint32_t left = length;
        // A body of 150000 bytes is read as 65536, 65536 and 18928; an empty one skips the loop.
        // Ancillary bodies are read as well, to reach the next chunk.
        while (left > 0) {
            const std::size_t piece = std::min<std::size_t>(left, buffer.size());
            if (std::fread(buffer.data(), 1, piece, file) != piece)
                return shortRead();
            if (critical)
                crc = crc32(crc, buffer.data(), uInt(piece));
            left -= std::uint32_t(piece);
        }
        std::array<unsigned char, 4> stored{};
        if (std::fread(stored.data(), 1, stored.size(), file) != stored.size())
            return shortRead();
        if (critical && bigEndian32(stored.data()) != std::uint32_t(crc))
            return PngChunks::Broken;
        // Tested after the CRC, so a damaged IEND is Broken; bytes after it are not looked at.
        if (std::memcmp(type, "IEND", 4) == 0)
            return PngChunks::Whole;
    }
}
