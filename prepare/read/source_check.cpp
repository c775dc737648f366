#include "source_check.h"

#include "picture_signature.h"
#include "png_stream.h"
#include "source_reader.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

std::uint32_t le16(QByteArrayView b, qsizetype at)
{
    return std::uint8_t(b[at]) | std::uint32_t(std::uint8_t(b[at + 1])) << 8;
}
std::uint32_t le32(QByteArrayView b, qsizetype at)
{
    return le16(b, at) | le16(b, at + 2) << 16;
}
std::uint32_t be16(QByteArrayView b, qsizetype at)
{
    return std::uint32_t(std::uint8_t(b[at])) << 8 | std::uint8_t(b[at + 1]);
}
std::uint32_t be32(QByteArrayView b, qsizetype at)
{
    return be16(b, at) << 16 | be16(b, at + 2);
}

bool startsWith(QByteArrayView b, const char *magic)
{
    const qsizetype n = qsizetype(std::strlen(magic));
    return b.size() >= n && std::memcmp(b.data(), magic, std::size_t(n)) == 0;
}

PictureSignature signatureOf(QByteArrayView b)
{
    return pictureSignature(reinterpret_cast<const std::uint8_t *>(b.data()),
                            std::size_t(b.size()));
}

QSize sizeOf(qint64 w, qint64 h)
{
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX)
        return {};
    return QSize(int(w), int(h));
}

// The JPEG's frame header (SOF, ITU-T T.81, B.2.2) and whether its entropy
// coding is arithmetic, which can spend less than a bit on a block.
struct JpegFrame {
    QSize size;
    bool arithmetic = false;
    int scans = -1;
};

JpegFrame walkJpeg(QByteArrayView b)
{
    JpegFrame frame;
    if (b.size() < 4 || signatureOf(b) != PictureSignature::Jpeg)
        return frame;
    int scans = 0;
    qsizetype p = 2;
    while (p + 1 < b.size()) {
        if (std::uint8_t(b[p]) != 0xff)
            return frame;
        while (p < b.size() && std::uint8_t(b[p]) == 0xff) // fill bytes, B.1.1.2
            ++p;
        if (p >= b.size())
            break;
        const std::uint8_t marker = std::uint8_t(b[p++]);
        if (marker == 0xd9) // EOI
            break;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            continue; // no length
        if (p + 2 > b.size())
            break;
        const qsizetype length = be16(b, p);
        if (length < 2)
            return frame;
        const bool sof =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (sof && p + 7 <= b.size()) {
            frame.size = sizeOf(be16(b, p + 5), be16(b, p + 3));
            frame.arithmetic = marker >= 0xc9;
        }
        p += length;
        if (marker != 0xda) // SOS: entropy-coded data follows, up to the next marker
            continue;
        ++scans;
        while (p + 1 < b.size()) {
            if (std::uint8_t(b[p]) == 0xff) {
                const std::uint8_t next = std::uint8_t(b[p + 1]);
                if (next != 0x00 && next != 0xff && !(next >= 0xd0 && next <= 0xd7))
                    break;
            }
            ++p;
        }
    }
    frame.scans = scans;
    return frame;
}

// A TIFF's first image (TIFF 6.0, section 2): its size, and the raw bytes its
// strips decompress to, with the most that its compression can pack into a
// byte (0 when unknown).
struct TiffImage {
    QSize size;
    qint64 rawBytes = 0;
    qint64 maxRatio = 0;
};

TiffImage readTiff(QByteArrayView b)
{
    TiffImage tiff;
    const PictureSignature signature = signatureOf(b);
    const bool little = signature == PictureSignature::TiffLittle;
    if (!(little || signature == PictureSignature::TiffBig) || b.size() < 8)
        return tiff;
    const auto u16 = [&](qsizetype at) { return little ? le16(b, at) : be16(b, at); };
    const auto u32 = [&](qsizetype at) { return little ? le32(b, at) : be32(b, at); };
    const qint64 ifd = u32(4);
    if (ifd + 2 > b.size())
        return tiff;
    const int count = int(u16(ifd));
    qint64 width = 0, height = 0, bits = 1, samples = 1, compression = 1;
    for (int i = 0; i < count; ++i) {
        const qint64 e = ifd + 2 + qint64(i) * 12;
        if (e + 12 > b.size())
            break;
        const std::uint32_t tag = u16(e), type = u16(e + 2), n = u32(e + 4);
        // SHORT (3) or LONG (4); a single value sits in the entry itself.
        const auto value = [&](qint64 at) -> qint64 { return type == 3 ? u16(at) : u32(at); };
        qint64 v = 0;
        if (n == 1 || (type == 3 && n == 2))
            v = value(e + 8);
        else if (const qint64 at = u32(e + 8); at + 4 <= b.size())
            v = value(at); // the first of several (bits per sample of each channel)
        switch (tag) {
        case 256:
            width = v;
            break;
        case 257:
            height = v;
            break;
        case 258:
            bits = v;
            break;
        case 259:
            compression = v;
            break;
        case 277:
            samples = v;
            break;
        default:
            break;
        }
    }
    tiff.size = sizeOf(width, height);
    if (!tiff.size.isValid())
        return tiff;
    // Bits and samples are SHORT values (TIFF 6.0, section 8), but a file may
    // give them as LONG and claim billions: the product saturates instead.
    qint64 rowBits = 0, raw = 0;
    if (__builtin_mul_overflow(width, std::max<qint64>(bits, 1), &rowBits) ||
        __builtin_mul_overflow(rowBits, std::max<qint64>(samples, 1), &rowBits) ||
        __builtin_mul_overflow(rowBits / 8 + (rowBits % 8 != 0), height, &raw))
        raw = std::numeric_limits<qint64>::max();
    tiff.rawBytes = raw;
    switch (compression) {
    case 1:
        tiff.maxRatio = 1;
        break; // none
    case 32773:
        tiff.maxRatio = 64;
        break; // PackBits: 2 bytes make at most 128
    case 5:
        tiff.maxRatio = 2731;
        break; // LZW: a code of at least 12 bits, at most 4096 bytes
    case 8:
    case 32946:
        tiff.maxRatio = 1032;
        break; // Deflate (RFC 1951): 258 bytes from 2 bits at best
    default:
        break; // JPEG, fax codings: no simple bound
    }
    return tiff;
}

// An XBM's size from its #define lines, and how many data values it holds.
struct Xbm {
    QSize size;
    qint64 needed = 0;
    qint64 values = 0;
};

Xbm readXbm(QByteArrayView b)
{
    Xbm xbm;
    if (!startsWith(b, "#define"))
        return xbm;
    const QByteArray text = b.toByteArray();
    // Qt's reader takes the first #define's number as the width and the
    // second's as the height, whatever their names say; so does this check.
    qint64 numbers[2] = {0, 0};
    qsizetype from = 0;
    for (qint64 &number : numbers) {
        const qsizetype at = text.indexOf("#define", from);
        if (at < 0)
            break;
        qsizetype p = at + 7;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
            ++p;
        while (p < text.size() && text[p] != ' ' && text[p] != '\t' && text[p] != '\n')
            ++p; // the name
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
            ++p;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9' && number < INT32_MAX)
            number = number * 10 + (text[p++] - '0');
        from = p;
    }
    const qint64 w = numbers[0], h = numbers[1];
    xbm.size = sizeOf(w, h);
    if (!xbm.size.isValid())
        return xbm;
    const qsizetype data = text.indexOf('{');
    const bool shorts = text.indexOf("short") >= 0 && text.indexOf("short") < data;
    xbm.needed = (w + (shorts ? 15 : 7)) / (shorts ? 16 : 8) * h;
    if (data >= 0)
        for (qsizetype p = data; p + 1 < text.size(); ++p)
            if (text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X'))
                ++xbm.values;
    return xbm;
}

// A BMP's run-length coded pixels (BMP RLE8 and RLE4): how many pixels its
// runs paint up to their end-of-bitmap mark, or -1 when the file ends first.
qint64 bmpRunsPainted(QByteArrayView b, qint64 offset, bool four)
{
    qint64 p = offset, painted = 0;
    while (p + 2 <= b.size()) {
        const std::uint8_t count = std::uint8_t(b[p]), value = std::uint8_t(b[p + 1]);
        p += 2;
        painted += count;
        if (count != 0)
            continue;
        if (value == 1)
            return painted; // end of bitmap
        if (value == 0)
            continue; // end of line
        if (value == 2) {
            p += 2; // delta
            continue;
        }
        const qint64 bytes = four ? (value + 1) / 2 : value; // absolute run
        p += (bytes + 1) / 2 * 2;
        painted += value;
    }
    return -1;
}

Refusal doesNotFit(QSize size, qsizetype bytes)
{
    return refusal(RefusalReason::DeclaresTooMuch, size.width(), size.height(), bytes);
}

Refusal incomplete()
{
    return refusal(RefusalReason::Incomplete);
}

} // namespace

int jpegScanCount(QByteArrayView file)
{
    return walkJpeg(file).scans;
}

DeclaredPicture declaredPicture(QByteArrayView b)
{
    if (const JpegFrame jpeg = walkJpeg(b); jpeg.scans >= 0)
        return {"jpeg", jpeg.size};
    const PictureSignature signature = signatureOf(b);
    if (signature == PictureSignature::Png && b.size() >= 24)
        return {"png", sizeOf(be32(b, 16), be32(b, 20))};
    if (signature == PictureSignature::Gif && b.size() >= 10)
        return {"gif", sizeOf(le16(b, 6), le16(b, 8))};
    if (signature == PictureSignature::Bmp && b.size() >= 26) {
        if (le32(b, 14) == 12)
            return {"bmp", sizeOf(le16(b, 18), le16(b, 20))};
        const qint64 h = std::int32_t(le32(b, 22));
        return {"bmp", sizeOf(std::int32_t(le32(b, 18)), h < 0 ? -h : h)};
    }
    if (signature == PictureSignature::WebP && b.size() >= 30) {
        if (std::memcmp(b.data() + 12, "VP8X", 4) == 0)
            return {"webp", sizeOf((le32(b, 24) & 0xffffff) + 1, (le32(b, 27) & 0xffffff) + 1)};
        if (std::memcmp(b.data() + 12, "VP8L", 4) == 0)
            return {"webp", sizeOf((le32(b, 21) & 0x3fff) + 1, ((le32(b, 21) >> 14) & 0x3fff) + 1)};
        if (std::memcmp(b.data() + 12, "VP8 ", 4) == 0)
            return {"webp", sizeOf(le16(b, 26) & 0x3fff, le16(b, 28) & 0x3fff)};
    }
    if (const TiffImage tiff = readTiff(b); tiff.size.isValid())
        return {"tiff", tiff.size};
    if (const Xbm xbm = readXbm(b); xbm.size.isValid())
        return {"xbm", xbm.size};
    return {};
}

// What a format's own bounds say of the bytes: a size they cannot carry, a
// cut file, a JPEG of too many scans.
static Refusal formatFailure(QByteArrayView b, bool pngByRows)
{
    const DeclaredPicture declared = declaredPicture(b);
    if (!declared.format)
        return {};
    const QSize size = declared.size;
    const qint64 pixels = qint64(size.width()) * size.height();
    if (!size.isValid())
        return {}; // the decoder says what is wrong with it
    if (pixels > kMaxSourcePixels)
        return sizeRefusal(declared.format, size);
    const QByteArrayView format(declared.format);
    const qsizetype bytes = b.size();

    if (format == "jpeg") {
        const JpegFrame jpeg = walkJpeg(b);
        if (jpeg.scans > kMaxJpegScans ||
            qint64(jpeg.scans) * pixels > kMaxJpegScanMegapixels * 1'000'000)
            return refusal(RefusalReason::OverBudgetJpeg, jpeg.scans, size.width(), size.height());
        // Huffman coding spends at least one bit on each 8 x 8 block of the
        // first component (ITU-T T.81, F.1.2.1).
        if (!jpeg.arithmetic && pixels > qint64(bytes) * 8 * 64)
            return doesNotFit(size, bytes);
        return {};
    }
    if (format == "png") {
        // A header cut before its sample depth and colour type is the
        // decoder's to refuse.
        if (bytes < 26)
            return {};
        // Deflate (RFC 1951) makes at most 258 bytes of 2 bits: 1032 to 1.
        static const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
        const int type = std::uint8_t(b[25]);
        const qint64 depth = std::uint8_t(b[24]);
        const qint64 samples = type < 7 ? channels[type] : 0;
        const qint64 raw =
            (qint64(size.width()) * samples * depth + 7) / 8 * size.height() + size.height();
        if (samples > 0 && raw > qint64(bytes) * 1032)
            return doesNotFit(size, bytes);
        // Qt decodes 16 bits a sample into 8 bytes a pixel, then converts:
        // twice the time and memory of an 8-bit picture of the same size.
        // One that is not interlaced is read row by row instead.
        if (depth == 16 && !(pngByRows && isSequentialPng(b)) && pixels * 8 > kMax16BitPngBytes)
            return refusal(RefusalReason::OverBudgetPng16, size.width(), size.height());
        return {};
    }
    if (format == "gif") {
        // LZW (GIF89a, appendix F): a code of at most 12 bits stands for at
        // most 4096 pixels.
        if (pixels > qint64(bytes) * 2731)
            return doesNotFit(size, bytes);
        return {};
    }
    if (format == "webp") {
        // VP8L codes at least one bit for a back reference of at most 4096
        // pixels; a lossy frame's macroblocks cost a fraction of a bit at
        // best, so it gets a bound far above any photo's.
        const bool lossless = std::memcmp(b.data() + 12, "VP8L", 4) == 0;
        if (pixels > qint64(bytes) * (lossless ? 32768 : 262144))
            return doesNotFit(size, bytes);
        return {};
    }
    if (format == "bmp") {
        const qint64 offset = le32(b, 10);
        const bool core = le32(b, 14) == 12;
        const qint64 bpp = core ? le16(b, 24) : (b.size() >= 32 ? le16(b, 28) : 0);
        const qint64 compression = core || b.size() < 34 ? 0 : le32(b, 30);
        if (compression == 1 || compression == 2) {
            const qint64 painted = bmpRunsPainted(b, offset, compression == 2);
            if (painted < 0)
                return incomplete();
            // Skips (end of line, delta, an early end of bitmap) paint nothing
            // and cost the decoder as much as runs: a picture of 10000 x
            // 10000 from two bytes. Its runs must paint a fair part of it.
            if (painted * kMinRlePaintedShare < pixels)
                return doesNotFit(size, bytes);
            return {};
        }
        if (compression == 0 || compression == 3 || compression == 6) {
            const qint64 stride = (qint64(size.width()) * bpp + 31) / 32 * 4;
            if (offset + stride * size.height() > bytes)
                return stride * size.height() > qint64(bytes) * 2 ? doesNotFit(size, bytes)
                                                                  : incomplete();
        }
        return {};
    }
    if (format == "tiff") {
        const TiffImage tiff = readTiff(b);
        if (tiff.maxRatio > 0 && tiff.rawBytes > qint64(bytes) * tiff.maxRatio)
            return doesNotFit(size, bytes);
        return {};
    }
    if (format == "xbm") {
        const Xbm xbm = readXbm(b);
        if (xbm.values * 64 < xbm.needed)
            return doesNotFit(size, bytes);
        if (xbm.values < xbm.needed)
            return incomplete();
        return {};
    }
    return {};
}

Refusal sourceCheckFailure(QByteArrayView b, bool pngByRows)
{
    // A file that lies about its size is told so first; one that tells the
    // truth may still be too large for its format to be decoded whole.
    if (Refusal why = formatFailure(b, pngByRows); !why.isEmpty())
        return why;
    const DeclaredPicture declared = declaredPicture(b);
    if (!declared.format || !declared.size.isValid())
        return {};
    return sizeRefusal(
        declared.format, declared.size, kMaxSourcePixels,
        !(pngByRows && std::strcmp(declared.format, "png") == 0 && isSequentialPng(b)));
}
