// The cheap checks on a picture file's bytes, on headers made byte by byte:
// what each format's header claims, and when the claim can't be true of the
// bytes that follow.
#include "refusal_words.h"
#include "source_check.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QByteArray le16(int v)
{
    return bytes({v & 0xff, (v >> 8) & 0xff});
}
QByteArray le32(std::uint32_t v)
{
    return le16(int(v & 0xffff)) + le16(int(v >> 16));
}
QByteArray be16(int v)
{
    return bytes({(v >> 8) & 0xff, v & 0xff});
}
QByteArray be32(std::uint32_t v)
{
    return be16(int(v >> 16)) + be16(int(v & 0xffff));
}

QByteArray marker(int code, const QByteArray &body)
{
    return bytes({0xff, code}) + be16(int(body.size()) + 2) + body;
}

// A JPEG of one grey component: SOF (baseline, progressive or arithmetic),
// then scans, each followed by entropy-coded data.
QByteArray jpeg(int sof, int width, int height, int scans, const QByteArray &data)
{
    QByteArray out = bytes({0xff, 0xd8});
    out += marker(0xe0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    out += marker(sof, bytes({8}) + be16(height) + be16(width) + bytes({1, 1, 0x11, 0}));
    for (int i = 0; i < scans; ++i)
        out += marker(0xda, bytes({1, 1, 0, 0, 63, 0})) + data;
    return out + bytes({0xff, 0xd9});
}

QByteArray png(std::uint32_t width, std::uint32_t height, int depth, int colour, int size)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    out +=
        be32(13) + "IHDR" + be32(width) + be32(height) + bytes({depth, colour, 0, 0, 0}) + be32(0);
    return out.leftJustified(size, '\0');
}

QByteArray gif(int width, int height, int size)
{
    return (QByteArray("GIF89a") + le16(width) + le16(height)).leftJustified(size, '\0');
}

QByteArray bmp(int width, int height, int bpp, int compression, const QByteArray &pixels)
{
    const QByteArray header = le32(40) + le32(std::uint32_t(width)) + le32(std::uint32_t(height)) +
                              le16(1) + le16(bpp) + le32(std::uint32_t(compression)) +
                              le32(std::uint32_t(pixels.size())) + le32(0) + le32(0) + le32(0) +
                              le32(0);
    return QByteArray("BM") + le32(std::uint32_t(54 + pixels.size())) + le32(0) + le32(54) +
           header + pixels;
}

QByteArray webpLossless(int width, int height, int size)
{
    QByteArray chunk = bytes({0x2f}) + le32(std::uint32_t((width - 1) | (height - 1) << 14));
    QByteArray out = QByteArray("RIFF") + le32(0) + "WEBP" + "VP8L" + le32(0) + chunk;
    return out.leftJustified(size, '\0');
}

QByteArray webpLossy(int width, int height, int size)
{
    QByteArray frame = bytes({0, 0, 0, 0x9d, 0x01, 0x2a}) + le16(width) + le16(height);
    return (QByteArray("RIFF") + le32(0) + "WEBP" + "VP8 " + le32(0) + frame)
        .leftJustified(size, '\0');
}

// A little-endian TIFF with width, length, 8 bits, samples and compression.
QByteArray tiff(int width, int height, int samples, int compression, int size)
{
    QByteArray out = QByteArray("II*\0", 4) + le32(8) + le16(5);
    const auto entry = [&out](int tag, int type, std::uint32_t value) {
        out += le16(tag) + le16(type) + le32(1) +
               (type == 3 ? le16(int(value)) + le16(0) : le32(value));
    };
    entry(256, 4, std::uint32_t(width));
    entry(257, 4, std::uint32_t(height));
    entry(258, 3, 8);
    entry(259, 3, std::uint32_t(compression));
    entry(277, 3, std::uint32_t(samples));
    return (out + le32(0)).leftJustified(size, '\0');
}

QByteArray xbm(int width, int height, int values)
{
    QByteArray out = "#define a_width " + QByteArray::number(width) + "\n#define a_height " +
                     QByteArray::number(height) + "\nstatic char a_bits[] = {";
    for (int i = 0; i < values; ++i)
        out += i ? ",0x00" : "0x00";
    return out + "};\n";
}

struct Case {
    const char *name;
    QByteArray file;
    const char *format; // nullptr: not a format that is checked
    int width, height;
    const char *refusal; // part of the refusal, nullptr when accepted
};

class SourceCheck : public testing::TestWithParam<Case> {};

TEST_P(SourceCheck, ReadsTheDeclaredSizeAndRefusesWhatCannotBeTrue)
{
    const Case &c = GetParam();
    const DeclaredPicture declared = declaredPicture(c.file);
    if (c.format) {
        ASSERT_NE(declared.format, nullptr);
        EXPECT_EQ(std::string(declared.format), c.format);
        EXPECT_EQ(declared.size, QSize(c.width, c.height));
    } else {
        EXPECT_EQ(declared.format, nullptr);
    }
    const QString failure = refusalWords(sourceCheckFailure(c.file));
    if (c.refusal)
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.refusal))) << failure.toStdString();
    else
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

// A file that ends inside the PNG header, held in a block of exactly its
// size: the checks read nothing past it (the sanitizers would say so).
TEST(SourceCheckCut, APngHeaderCutShortIsLeftToTheDecoder)
{
    const QByteArray whole = png(6, 32, 8, 2, 29);
    for (qsizetype size = 24; size < 29; ++size) {
        const std::vector<char> cut(whole.begin(), whole.begin() + size);
        const QByteArrayView file(cut.data(), qsizetype(cut.size()));
        EXPECT_EQ(declaredPicture(file).size, QSize(6, 32)) << size;
        EXPECT_TRUE(sourceCheckFailure(file).isEmpty()) << size;
    }
}

const char kDoesNotFit[] = "que não cabem nos seus";

// Bits per sample and samples per pixel given as LONGs of 2^32 - 1: the
// bound on the pixels' bytes saturates, and the picture still can't fit in
// its file.
TEST(SourceCheckCut, ATiffClaimingBillionsOfBitsAndSamplesIsRefusedWithoutOverflow)
{
    QByteArray file = QByteArray("II*\0", 4) + le32(8) + le16(5);
    const auto entry = [&file](int tag, int type, std::uint32_t value) {
        file += le16(tag) + le16(type) + le32(1) +
                (type == 3 ? le16(int(value)) + le16(0) : le32(value));
    };
    entry(256, 4, 9000);
    entry(257, 4, 9000);
    entry(258, 4, 0xffffffffu);
    entry(259, 3, 1);
    entry(277, 4, 0xffffffffu);
    file = (file + le32(0)).leftJustified(200, '\0');
    EXPECT_EQ(declaredPicture(file).size, QSize(9000, 9000));
    const QString failure = refusalWords(sourceCheckFailure(file));
    EXPECT_TRUE(failure.contains(QString::fromUtf8(kDoesNotFit))) << failure.toStdString();
}
// A big-endian TIFF is "MM" and 42 in two bytes (TIFF 6.0, section 2); a file
// that starts "MM" with another number is no TIFF, whatever follows.
TEST(SourceCheckCut, OnlyMmAnd42StartABigEndianTiff)
{
    const auto be16 = [](int v) { return bytes({(v >> 8) & 0xff, v & 0xff}); };
    const auto be32 = [&](std::uint32_t v) { return be16(int(v >> 16)) + be16(int(v & 0xffff)); };
    const auto file = [&](int magic) {
        QByteArray out = QByteArray("MM") + be16(magic) + be32(8) + be16(2);
        for (int tag : {256, 257})
            out += be16(tag) + be16(4) + be32(1) + be32(9000);
        return (out + be32(0)).leftJustified(200, '\0');
    };
    const DeclaredPicture tiff = declaredPicture(file(42));
    ASSERT_NE(tiff.format, nullptr);
    EXPECT_EQ(std::string(tiff.format), "tiff");
    EXPECT_EQ(tiff.size, QSize(9000, 9000));
    EXPECT_EQ(declaredPicture(file(43)).format, nullptr);
}

const char kIncomplete[] = "o arquivo termina antes dos pixels";
const char kTooMuchWork[] = "exige mais tempo ou memória do que o permitido";

// Entropy-coded data of n bytes that holds no marker.
QByteArray entropy(int n)
{
    return QByteArray(n, '\x55');
}

// RLE8 runs for a BMP: count, colour; 0 0 ends a line, 0 1 the picture.
QByteArray runs(int lines, bool ended)
{
    QByteArray out;
    for (int y = 0; y < lines; ++y)
        out += bytes({4, 1, 4, 2, 0, 0});
    return ended ? out + bytes({0, 1}) : out;
}

// A PNG read by rows (not interlaced) is never whole in memory: past what a
// whole decode may take it is let through, up to the limits of every
// picture; an interlaced one is still decoded whole and refused.
TEST(SourceCheckByRows, LetsThroughWhatIsNeverWholeInMemory)
{
    const auto interlaced = [](QByteArray file) {
        file[28] = 1;
        return file;
    };
    const struct {
        const char *name;
        QByteArray file;
        const char *refusal;
    } cases[] = {
        {"8000 x 8000", png(8000, 8000, 8, 2, 190000), nullptr},
        {"16-bit 8192 x 4096", png(8192, 4096, 16, 2, 400000), nullptr},
        {"16-bit 10000 x 10000", png(10000, 10000, 16, 2, 600000), nullptr},
        {"8000 x 8000 interlaced", interlaced(png(8000, 8000, 8, 2, 190000)),
         "lê-se até 40 megapixels"},
        {"16-bit 8192 x 4096 interlaced", interlaced(png(8192, 4096, 16, 2, 400000)), kTooMuchWork},
        {"beyond Deflate", png(8000, 8000, 8, 2, 150000), kDoesNotFit},
        {"over 100 megapixels", png(10001, 10000, 8, 2, 400000), "lê-se no máximo 100 megapixels"},
        {"a side over 65535", png(65536, 100, 8, 2, 30000), "pixels de lado"},
    };
    for (const auto &c : cases) {
        const QString failure = refusalWords(sourceCheckFailure(c.file, true));
        if (c.refusal)
            EXPECT_TRUE(failure.contains(QString::fromUtf8(c.refusal)))
                << c.name << ": " << failure.toStdString();
        else
            EXPECT_TRUE(failure.isEmpty()) << c.name << ": " << failure.toStdString();
        // Decoded whole, as a picture inside an SVG is, none of them passes.
        EXPECT_FALSE(sourceCheckFailure(c.file).isEmpty()) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SourceCheck,
    testing::Values(
        Case{"BaselineJpeg", jpeg(0xc0, 640, 480, 1, entropy(600)), "jpeg", 640, 480, nullptr},
        // 64 blocks a bit: 4000 x 3000 needs at least 23 KiB.
        Case{"JpegTooSmallForItsBlocks", jpeg(0xc0, 4000, 3000, 1, entropy(2000)), "jpeg", 4000,
             3000, kDoesNotFit},
        Case{"ArithmeticJpegHasNoSuchBound", jpeg(0xc9, 4000, 3000, 1, entropy(2000)), "jpeg", 4000,
             3000, nullptr},
        Case{"ProgressiveOfTenScans", jpeg(0xc2, 640, 480, 10, entropy(100)), "jpeg", 640, 480,
             nullptr},
        Case{"ProgressiveOf64Scans", jpeg(0xc2, 640, 480, 64, entropy(100)), "jpeg", 640, 480,
             nullptr},
        Case{"ScanBomb", jpeg(0xc2, 640, 480, 65, entropy(100)), "jpeg", 640, 480, kTooMuchWork},
        // 40 scans of 25 megapixels: 1000 scan megapixels.
        Case{"ManyScansOfALargePicture", jpeg(0xc2, 5000, 5000, 40, entropy(60000)), "jpeg", 5000,
             5000, kTooMuchWork},
        Case{"Png", png(342, 134, 8, 2, 2000), "png", 342, 134, nullptr},
        // 8000 x 8000 RGB: 192 MB, at least 186 kB of Deflate.
        Case{"PngBeyondDeflate", png(8000, 8000, 8, 2, 150000), "png", 8000, 8000, kDoesNotFit},
        // 6000 x 6000 RGB: 108 MB, at least 105 kB of Deflate.
        Case{"PngWithinDeflate", png(6000, 6000, 8, 2, 110000), "png", 6000, 6000, nullptr},
        // Within Deflate, but more than a PNG decoded whole may have.
        Case{"PngOver40Megapixels", png(8000, 8000, 8, 2, 190000), "png", 8000, 8000,
             "um PNG de 8000 x 8000 pixels; lê-se até 40 megapixels"},
        Case{"TiffOfOneColumn", tiff(1, 100'000'000, 1, 8, 97000), "tiff", 1, 100'000'000,
             "lê-se no máximo 65535 pixels de lado"},
        Case{"SixteenBitPngBeyondDeflate", png(8000, 8000, 16, 6, 381000), "png", 8000, 8000,
             kDoesNotFit},
        Case{"SixteenBitPngOf24Megapixels", png(6000, 4000, 16, 2, 150000), "png", 6000, 4000,
             nullptr},
        Case{"SixteenBitPngOf32Megapixels", png(8192, 4096, 16, 2, 400000), "png", 8192, 4096,
             kTooMuchWork},
        Case{"SixteenBitPngBeyond32Megapixels", png(8000, 6000, 16, 2, 290000), "png", 8000, 6000,
             kTooMuchWork},
        Case{"PngOverTheLimit", png(30000, 30000, 8, 2, 70), "png", 30000, 30000,
             "lê-se no máximo 100 megapixels"},
        Case{"TinyGifOfAHugeCanvas", gif(10000, 8000, 49), "gif", 10000, 8000, kDoesNotFit},
        Case{"Gif", gif(800, 600, 1000), "gif", 800, 600, nullptr},
        Case{"Bmp", bmp(4, 2, 24, 0, QByteArray(24, '\0')), "bmp", 4, 2, nullptr},
        // RLE8 whose bitmap ends at once: two bytes claiming 10000 x 10000.
        Case{"RleBmpEndingAtOnce", bmp(10000, 10000, 8, 1, bytes({0, 1})), "bmp", 10000, 10000,
             kDoesNotFit},
        // Runs of 255 that paint a 64th of 3000 x 3000, then end.
        Case{"RleBmpPaintingAFairPart",
             bmp(3000, 3000, 8, 1, QByteArray(2 * 552, '\xff') + bytes({0, 1})), "bmp", 3000, 3000,
             nullptr},
        Case{"RleBmpPaintingLess",
             bmp(3000, 3000, 8, 1, QByteArray(2 * 540, '\xff') + bytes({0, 1})), "bmp", 3000, 3000,
             kDoesNotFit},
        Case{"BmpClaimingMoreThanItHolds", bmp(9000, 9000, 24, 0, {}), "bmp", 9000, 9000,
             kDoesNotFit},
        Case{"BmpCutInItsLastRow", bmp(4, 2, 24, 0, QByteArray(20, '\0')), "bmp", 4, 2,
             kIncomplete},
        Case{"RleBmp", bmp(8, 3, 8, 1, runs(3, true)), "bmp", 8, 3, nullptr},
        Case{"RleBmpWithoutItsEnd", bmp(8, 3, 8, 1, runs(3, false)), "bmp", 8, 3, kIncomplete},
        Case{"RleBmpCutInAnAbsoluteRun", bmp(8, 1, 8, 1, bytes({0, 8, 1, 2, 3})), "bmp", 8, 1,
             kIncomplete},
        Case{"TinyLosslessWebp", webpLossless(9000, 9000, 32), "webp", 9000, 9000, kDoesNotFit},
        Case{"LosslessWebp", webpLossless(1000, 1000, 4000), "webp", 1000, 1000, nullptr},
        Case{"TinyLossyWebp", webpLossy(9000, 9000, 40), "webp", 9000, 9000, kDoesNotFit},
        Case{"LossyWebp", webpLossy(1920, 1080, 30000), "webp", 1920, 1080, nullptr},
        Case{"UncompressedTiff", tiff(100, 100, 3, 1, 30100), "tiff", 100, 100, nullptr},
        Case{"UncompressedTiffTooShort", tiff(9000, 9000, 3, 1, 200), "tiff", 9000, 9000,
             kDoesNotFit},
        Case{"DeflateTiffBeyondDeflate", tiff(10000, 10000, 4, 8, 97000), "tiff", 10000, 10000,
             kDoesNotFit},
        Case{"JpegTiffHasNoSuchBound", tiff(4000, 3000, 3, 7, 9000), "tiff", 4000, 3000, nullptr},
        Case{"Xbm", xbm(16, 2, 4), "xbm", 16, 2, nullptr},
        Case{"XbmOfOneValueClaimingTenThousandSquared", xbm(10000, 10000, 1), "xbm", 10000, 10000,
             kDoesNotFit},
        Case{"XbmOverTheLimit", xbm(10001, 10000, 1), "xbm", 10001, 10000,
             "lê-se no máximo 100 megapixels"},
        Case{"XbmOfOneValueClaiming81Megapixels", xbm(9000, 9000, 1), "xbm", 9000, 9000,
             kDoesNotFit},
        Case{"CutXbm", xbm(64, 64, 300), "xbm", 64, 64, kIncomplete},
        Case{"NotAPicture", QByteArray("hello\n"), nullptr, 0, 0, nullptr},
        Case{"Ppm", QByteArray("P6\n2 2\n255\n") + QByteArray(12, '\0'), nullptr, 0, 0, nullptr}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(JpegScans, AreCountedPastTheirEntropyCodedData)
{
    // Bytes of the entropy-coded data that look like markers but are not
    // (stuffed 0xFF 0x00, restart markers, fill bytes) are not scans.
    const QByteArray data = bytes({0x12, 0xff, 0x00, 0x34, 0xff, 0xd3, 0x56, 0xff, 0xff});
    EXPECT_EQ(jpegScanCount(jpeg(0xc2, 64, 64, 7, data)), 7);
    EXPECT_EQ(jpegScanCount(jpeg(0xc2, 64, 64, 0, {})), 0);
    EXPECT_EQ(jpegScanCount(QByteArray("\x89PNG")), -1);
    // A file cut inside a scan still counts that scan, and nothing breaks.
    EXPECT_EQ(jpegScanCount(jpeg(0xc2, 64, 64, 3, data).chopped(4)), 3);
}

} // namespace
