/*
 * Assembles PNG files byte by byte from samples. A recipe's samples are checked for number by
 * encode, packed into rows with filter bytes, wrapped in a zlib stream and framed as chunks
 * between the signature and IEND; a second encode takes rows that are already packed. For huge
 * streams zlibWithZeros passes pieces to a callback, which collects them in memory or writes each
 * as its own IDAT chunk. Header values go in unchecked, so a test can describe a picture that a
 * decoder must refuse.
 */
#include "png_fixture.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace png_fixture {

namespace {

// Most significant byte first, as PNG lengths, sizes and CRCs and the zlib checksum need:
// 0x01020304 is appended as 01 02 03 04.
void put32(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// CRC-32 of the PNG specification, annex D.
std::uint32_t crc32(const std::uint8_t *data, std::size_t size)
{
    // The bits go least significant first, hence the right shifts and the reflected polynomial.
    // Starting from all ones makes leading zero bytes count. Inside this namespace the function
    // hides zlib's crc32.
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
    // The length counts the body alone, while the CRC covers type and body but not the length;
    // start is therefore taken after this write. An empty IEND comes to 12 bytes: length 0, four
    // letters, CRC.
    put32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out.size();
    // Exactly four characters are copied and no NUL is written, so type must point at four or
    // more.
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

// The eight bytes every PNG file starts with (PNG specification, 5.2), typed
// again on purpose: the fixtures check the readers, not share their constants.
std::vector<std::uint8_t> signature()
{
    return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}

std::vector<std::uint8_t> ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                               ColourType colourType, bool interlaced = false)
{
    std::vector<std::uint8_t> body;
    put32(body, width);
    put32(body, height);
    body.push_back(bitDepth);
    body.push_back(colourType);
    body.push_back(0);                  // deflate
    body.push_back(0);                  // adaptive filtering
    body.push_back(interlaced ? 1 : 0); // Adam7 or none
    return body;
}

// Stored deflate blocks (RFC 1951, 3.2.4) of data; the last one final or not.
void putStored(std::vector<std::uint8_t> &out, const std::vector<std::uint8_t> &data, bool final)
{
    // out must end on a byte boundary, since a block's header is written here as a whole byte. A
    // block's length has 16 bits, so longer data is split: 137618 bytes become blocks of 65535,
    // 65535 and 6548. The loop tests at its end so that empty data still gives one block, without
    // which the stream would have no final one.
    std::size_t offset = 0;
    do {
        const std::size_t size = std::min<std::size_t>(65535, data.size() - offset);
        const bool last = offset + size == data.size();
        // Bit 0 marks the final block and the two type bits stay 0 for stored; the rest is padding
        // up to the length.
        out.push_back(last && final ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(size & 0xFF));
        out.push_back(static_cast<std::uint8_t>(size >> 8));
        // The length again with its bits inverted, low byte first, which inflaters compare: size 5
        // goes out as 05 00 FA FF.
        out.push_back(static_cast<std::uint8_t>(~size & 0xFF));
        out.push_back(static_cast<std::uint8_t>((~size >> 8) & 0xFF));
        out.insert(out.end(), data.begin() + std::ptrdiff_t(offset),
                   data.begin() + std::ptrdiff_t(offset + size));
        offset += size;
    } while (offset < data.size());
}

// A zlib stream (RFC 1950) of stored deflate blocks.
std::vector<std::uint8_t> zlibStored(const std::vector<std::uint8_t> &data)
{
    std::vector<std::uint8_t> out = {0x78, 0x01};
    putStored(out, data, true);
    // The checksum is of the uncompressed data and, unlike the block lengths, big-endian. The
    // inner call with a null pointer returns Adler-32's starting value, 1.
    put32(out, std::uint32_t(adler32(adler32(0L, nullptr, 0), data.data(), uInt(data.size()))));
    return out;
}

// A zlib stream of data followed by zeroCount zeros, handed to put piece by
// piece. The zeros go as copies of one compressed megabyte that starts from an
// empty history and ends on a byte boundary (a full flush), so that a
// gigabyte takes a moment to make instead of seconds of compression.
template <typename Put>
void zlibWithZeros(const std::vector<std::uint8_t> &data, std::uint64_t zeroCount, Put put)
{
    constexpr std::size_t kPiece = 1 << 20;
    const std::vector<std::uint8_t> zeros(kPiece, 0);
    const auto segment = [&zeros](std::size_t size) {
        z_stream stream{};
        // Negative window bits ask for raw deflate: header and checksum are written by hand around
        // the joined pieces, so a piece must not bring its own. Z_RLE looks for matches at
        // distance one, which is all a run of zeros needs.
        if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_RLE) != Z_OK)
            throw std::runtime_error("deflateInit2 failed");
        // The 64 bytes on top leave room for the flush marker. The output must fit in one call, as
        // deflate isn't called again.
        std::vector<std::uint8_t> out(deflateBound(&stream, uLong(size)) + 64);
        // zlib declares its input pointer non-const by default, though deflate just reads through
        // it.
        stream.next_in = const_cast<Bytef *>(zeros.data());
        stream.avail_in = uInt(size);
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        // Z_FINISH would mark the block as final, and an inflater would stop after the first
        // piece. The flush leaves the stream open for the next copy.
        deflate(&stream, Z_FULL_FLUSH);
        out.resize(out.size() - stream.avail_out);
        deflateEnd(&stream);
        return out;
    };

    std::vector<std::uint8_t> head = {0x78, 0xDA};
    uLong adler = adler32(0L, nullptr, 0);
    if (!data.empty()) {
        // Not final, because more blocks follow. Empty data skips the block altogether, leaving
        // the two header bytes.
        putStored(head, data, false);
        adler = adler32(adler, data.data(), uInt(data.size()));
    }
    put(head);
    const std::vector<std::uint8_t> whole = segment(kPiece);
    // The checksum of one piece on its own. adler32_combine joins it to the running value by its
    // length, so a gigabyte of zeros needn't be read again for the checksum.
    const uLong wholeAdler = adler32(adler32(0L, nullptr, 0), zeros.data(), uInt(kPiece));
    // 2.5 MiB of zeros gives two copies of the whole piece and one of 524288 bytes compressed
    // separately. With a count of 0 nothing is put between head and tail.
    for (std::uint64_t left = zeroCount; left > 0;) {
        if (left >= kPiece) {
            put(whole);
            adler = adler32_combine(adler, wholeAdler, z_off_t(kPiece));
            left -= kPiece;
        } else {
            put(segment(std::size_t(left)));
            adler = adler32(adler, zeros.data(), uInt(left));
            left = 0;
        }
    }
    // No earlier block is final, so this one has to end the stream before the checksum.
    std::vector<std::uint8_t> tail = {1, 0, 0, 0xFF, 0xFF}; // an empty, final stored block
    put32(tail, std::uint32_t(adler));
    put(tail);
}

// A paletted pixel counts as one sample, its index, whatever colours the palette holds.
int channelsOf(ColourType colourType)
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

// Packs one row of samples, with its filter byte (None), as ISO/IEC 15948,
// 7.2 stores them: most significant bits first, 16-bit samples big-endian.
void packRow(std::vector<std::uint8_t> &out, const std::vector<std::uint16_t> &row, int bitDepth)
{
    out.push_back(0);
    if (bitDepth == 16) {
        for (const std::uint16_t v : row) {
            out.push_back(std::uint8_t(v >> 8));
            out.push_back(std::uint8_t(v & 0xFF));
        }
        return;
    }
    int used = 0;
    std::uint8_t byte = 0;
    for (const std::uint16_t v : row) {
        // Bits above the depth are dropped, and the first sample takes the highest place. At 2
        // bits, samples 1, 2, 3 give 01 10 11 and two zero bits, 0x6C.
        byte = std::uint8_t(byte | ((v & ((1 << bitDepth) - 1)) << (8 - bitDepth - used)));
        used += bitDepth;
        // Depths 1, 2, 4 and 8 divide a byte evenly, so used reaches exactly 8 and no sample
        // straddles two bytes.
        if (used == 8) {
            out.push_back(byte);
            byte = 0;
            used = 0;
        }
    }
    // A row never shares its last byte with the next: 342 one-bit samples take 43 bytes, the last
    // padded with two zero bits.
    if (used > 0)
        out.push_back(byte);
}

// The filtered rows of recipe's picture: one image, or the seven Adam7 passes
// (ISO/IEC 15948, 8.2), an empty pass having no rows at all.
std::vector<std::uint8_t> filteredRows(const PngRecipe &recipe)
{
    struct Pass {
        std::uint32_t row, col, rowStep, colStep;
    };
    static const Pass kWhole[] = {{0, 0, 1, 1}};
    // The order of the passes is the order in the file. A pass gives its first row and column,
    // then the steps: the second starts at column 4 and takes every eighth pixel of every eighth
    // row.
    static const Pass kAdam7[] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                  {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};
    const int channels = channelsOf(recipe.colourType);
    std::vector<std::uint8_t> out;
    const Pass *begin = recipe.interlaced ? std::begin(kAdam7) : std::begin(kWhole);
    const Pass *end = recipe.interlaced ? std::end(kAdam7) : std::end(kWhole);
    for (const Pass *pass = begin; pass != end; ++pass) {
        // Without this, a pass with no columns would still emit a filter byte per row and shift
        // everything after it. A picture 4 wide has no second pass. A pass with no rows needs no
        // test, as the loop below doesn't run.
        if (pass->col >= recipe.width)
            continue;
        for (std::uint32_t y = pass->row; y < recipe.height; y += pass->rowStep) {
            std::vector<std::uint16_t> row;
            for (std::uint32_t x = pass->col; x < recipe.width; x += pass->colStep) {
                const std::size_t at = (std::size_t(y) * recipe.width + x) * std::size_t(channels);
                row.insert(row.end(), recipe.samples.begin() + std::ptrdiff_t(at),
                           recipe.samples.begin() + std::ptrdiff_t(at + std::size_t(channels)));
            }
            packRow(out, row, recipe.bitDepth);
        }
    }
    return out;
}

// The order matters to readers: iCCP has to precede PLTE, which the extra chunks do, and tRNS has
// to follow PLTE.
void putHeadChunks(std::vector<std::uint8_t> &out, const PngRecipe &recipe)
{
    putChunk(out, "IHDR",
             ihdr(recipe.width, recipe.height, recipe.bitDepth, recipe.colourType, recipe.interlaced));
    for (const Chunk &extra : recipe.ancillary)
        putChunk(out, extra.type.c_str(), extra.body);
    if (!recipe.plte.empty())
        putChunk(out, "PLTE", recipe.plte);
    if (!recipe.trns.empty())
        putChunk(out, "tRNS", recipe.trns);
}

} // namespace

int samplesPerPixel(ColourType colourType)
{
    return channelsOf(colourType);
}

std::vector<std::uint8_t> encode(const PngRecipe &recipe)
{
    // filteredRows indexes samples by width, height and channels without looking at their number,
    // so a short list must be stopped here. An Rgb picture of 342 by 134 needs 137484.
    if (recipe.samples.size() !=
        std::size_t(recipe.width) * recipe.height * std::size_t(channelsOf(recipe.colourType)))
        throw std::invalid_argument("png_fixture::encode: wrong number of samples");
    std::vector<std::uint8_t> out = signature();
    putHeadChunks(out, recipe);
    putChunk(out, "IDAT", zlibStored(filteredRows(recipe)));
    putChunk(out, "IEND", {});
    return out;
}

std::vector<std::uint8_t> chunk(const Chunk &chunk)
{
    std::vector<std::uint8_t> out;
    putChunk(out, chunk.type.c_str(), chunk.body);
    return out;
}

std::vector<std::uint8_t> compressedZeros(std::uint64_t count)
{
    std::vector<std::uint8_t> out;
    // With no data in front, the stream is the header, the zeros and the closing block with its
    // checksum.
    zlibWithZeros({}, count, [&out](const std::vector<std::uint8_t> &piece) {
        out.insert(out.end(), piece.begin(), piece.end());
    });
    return out;
}

// Doesn't count the samples as encode does: the recipe must already hold width * height *
// samplesPerPixel of them. Each piece is framed and written before the next is put, so the whole
// file is never in memory.
void writeWithTrailingZeros(const std::string &path, const PngRecipe &recipe, std::uint64_t zeroBytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const auto write = [&file](const std::vector<std::uint8_t> &bytes) {
        file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    };
    std::vector<std::uint8_t> head = signature();
    putHeadChunks(head, recipe);
    write(head);
    // One IDAT chunk per piece of the stream, as an encoder writing as it
    // compresses would.
    zlibWithZeros(filteredRows(recipe), zeroBytes, [&write](const std::vector<std::uint8_t> &piece) {
        std::vector<std::uint8_t> idat;
        putChunk(idat, "IDAT", piece);
        write(idat);
    });
    std::vector<std::uint8_t> tail;
    putChunk(tail, "IEND", {});
    write(tail);
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> encode(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                                 ColourType colourType, const std::vector<std::uint8_t> &samples,
                                 const std::vector<std::uint8_t> &plte)
{
    // Rounded up to whole bytes, since rows start on a byte boundary. The caller packs low depths
    // itself; here only the number of bytes is checked, not the padding.
    const std::size_t rowBytes = (std::size_t(width) * channelsOf(colourType) * bitDepth + 7) / 8;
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
    // Works on a copy, so the picture keeps its order. The step is the channel count, which must
    // not be 0; with four channels the alpha at i + 3 stays in place.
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

} // namespace png_fixture
