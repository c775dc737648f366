// PNG files that always get past the header: a valid 342 x 134 IHDR with
// correct CRCs, and the fuzzer's bytes as the zlib-compressed rows, so that
// the decoder's row reading, filters and interlacing take the mutations.
//
// Input: byte 0 picks the colour type and bit depth, byte 1 holds flags, the
// rest are the rows. With the fill flag the rows are repeated to the whole
// picture with valid filter bytes, and an 8-bit RGB or RGBA picture must
// then convert; with the plain flag too, every filter byte is 0 and the
// transfer image must be that of the pixels as written.
#include "conversion.h"
#include "fuzz_check.h"
#include "image_generator.h"
#include "protocol.h"
#include "scratch_file.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Format {
    std::uint8_t colourType; // the PNG standard, ISO/IEC 15948, 11.2.2
    std::uint8_t bitDepth;
    int samples; // per pixel
};

constexpr std::array<Format, 7> kFormats = {{
    {2, 8, 3},
    {6, 8, 4},
    {3, 8, 1},
    {0, 8, 1},
    {4, 8, 2},
    {2, 16, 3},
    {6, 16, 4},
}};

enum Flags : std::uint8_t {
    kInterlaced = 1,
    kFill = 2,
    kPlain = 4,
    kSplitData = 8,
    kShortPalette = 16,
};

void putWord(Bytes &out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putChunk(Bytes &out, const char *type, const Bytes &body)
{
    putWord(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    const auto crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    putWord(out, static_cast<std::uint32_t>(crc));
}

// Bytes of one row of the given width, filter byte excluded.
std::size_t rowBytes(std::size_t width, const Format &format)
{
    return (width * std::size_t(format.samples) * format.bitDepth + 7) / 8;
}

// The width and height of each reduced picture that is stored, in order:
// one for a plain picture, the seven Adam7 passes (ISO/IEC 15948, 8.2).
std::vector<std::pair<std::size_t, std::size_t>> storedPictures(bool interlaced)
{
    const std::size_t w = protocol::kImageWidth, h = protocol::kImageHeight;
    if (!interlaced)
        return {{w, h}};
    constexpr int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::vector<std::pair<std::size_t, std::size_t>> passes;
    for (const auto &p : kPass) {
        const std::size_t pw = w > std::size_t(p[0]) ? (w - p[0] + p[2] - 1) / p[2] : 0;
        const std::size_t ph = h > std::size_t(p[1]) ? (h - p[1] + p[3] - 1) / p[3] : 0;
        if (pw > 0 && ph > 0)
            passes.emplace_back(pw, ph);
    }
    return passes;
}

// The rows repeated from the fuzzer's bytes over the whole picture, each
// with a valid filter type (0 only when plain). Written into a buffer sized
// once: this runs for every input, and byte-wise appends cost more than the
// decoding they feed.
Bytes filledRows(const std::uint8_t *data, std::size_t size, const Format &format, bool interlaced,
                 bool plain)
{
    const auto pictures = storedPictures(interlaced);
    std::size_t total = 0;
    for (const auto &[width, height] : pictures)
        total += height * (1 + rowBytes(width, format));
    Bytes rows(total, 0);
    if (size == 0)
        return rows;
    std::uint8_t *out = rows.data();
    std::size_t at = 0; // the next byte of data, taken round and round
    for (const auto &[width, height] : pictures) {
        const std::size_t bytes = rowBytes(width, format);
        for (std::size_t y = 0; y < height; ++y) {
            *out++ = plain ? 0 : data[at] % 5;
            at = plain ? at : (at + 1) % size;
            for (std::size_t left = bytes; left > 0;) {
                const std::size_t take = std::min(left, size - at);
                std::memcpy(out, data + at, take);
                out += take;
                left -= take;
                at = (at + take) % size;
            }
        }
    }
    return rows;
}

Bytes compress(const Bytes &raw)
{
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(length);
    if (compress2(out.data(), &length, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED) !=
        Z_OK)
        std::abort();
    out.resize(length);
    return out;
}

Bytes pngFile(const Format &format, std::uint8_t flags, const Bytes &rows, const std::uint8_t *data,
              std::size_t size)
{
    // Typed again on purpose: this writer is the decoder's independent oracle.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    putWord(header, protocol::kImageWidth);
    putWord(header, protocol::kImageHeight);
    header.insert(header.end(), {format.bitDepth, format.colourType, 0, 0,
                                 std::uint8_t((flags & kInterlaced) != 0 ? 1 : 0)});
    putChunk(png, "IHDR", header);
    if (format.colourType == 3) {
        // A palette shorter than the indices used is the decoder's to handle.
        const std::size_t entries = (flags & kShortPalette) != 0 && size > 0 ? 1 + data[0] : 256;
        Bytes palette;
        for (std::size_t i = 0; i < entries; ++i)
            palette.insert(palette.end(),
                           {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
        putChunk(png, "PLTE", palette);
    }
    const Bytes compressed = compress(rows);
    if ((flags & kSplitData) != 0) {
        const std::size_t half = compressed.size() / 2;
        putChunk(png, "IDAT", Bytes(compressed.begin(), compressed.begin() + half));
        putChunk(png, "IDAT", Bytes(compressed.begin() + half, compressed.end()));
    } else {
        putChunk(png, "IDAT", compressed);
    }
    putChunk(png, "IEND", {});
    return png;
}

// The picture as the conversion takes it (blue first) from plain 8-bit rows.
Picture pictureOfPlainRows(const Bytes &rows, const Format &format)
{
    Picture picture;
    picture.rows = protocol::kImageHeight;
    picture.cols = protocol::kImageWidth;
    picture.channels = format.samples;
    const std::size_t samples = std::size_t(format.samples);
    const std::size_t stride = 1 + rowBytes(protocol::kImageWidth, format);
    picture.pixels.resize(std::size_t(picture.rows) * picture.cols * samples);
    std::uint8_t *out = picture.pixels.data();
    for (int y = 0; y < picture.rows; ++y) {
        const std::uint8_t *pixel = rows.data() + y * stride + 1;
        for (int x = 0; x < picture.cols; ++x, pixel += samples, out += samples) {
            out[0] = pixel[2];
            out[1] = pixel[1];
            out[2] = pixel[0];
            if (samples == 4)
                out[3] = pixel[3];
        }
    }
    return picture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const Format &format = kFormats[data[0] % kFormats.size()];
    const std::uint8_t flags = data[1];
    data += 2;
    size -= 2;
    const bool interlaced = (flags & kInterlaced) != 0;
    const bool fill = (flags & kFill) != 0;
    const bool plain = fill && (flags & kPlain) != 0;

    const Bytes rows =
        fill ? filledRows(data, size, format, interlaced, plain) : Bytes(data, data + size);
    const Bytes png = pngFile(format, flags, rows, data, size);
    const GeneratedImage image = generateTransferImage(writeScratchFile(png.data(), png.size()));
    FUZZ_CHECK(image.ok == (image.bytes.size() == protocol::kTransferImageBytes));
    FUZZ_CHECK(image.ok == (image.refusal == ImageRefusal::None));
    const bool colour8 = format.bitDepth == 8 && (format.colourType == 2 || format.colourType == 6);
    if (fill && colour8)
        FUZZ_CHECK(image.ok);
    if (plain && colour8 && !interlaced)
        FUZZ_CHECK(image.bytes == convertPicture(pictureOfPlainRows(rows, format)));
    return 0;
}
