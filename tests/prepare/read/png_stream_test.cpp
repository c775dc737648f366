// A PNG read row by row gives what the whole picture gives: the same plan and
// the same bytes, for every colour type, depth and fit, on real PNG files
// read by libpng and by Qt's PNG reader. Broken files are refused by both.
#include "fitted_source.h"
#include "png_fixture.h"
#include "png_stream.h"
#include "refusal_words.h"
#include "sandbox.h"
#include "sandbox_test_support.h"
#include "source_check.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using png_fixture::ColourType;

const QSize kFrame(342, 134);

// A picture in many colours, smooth and noisy in turns, with an alpha that
// varies, so that every weight of the fit shows in its bytes.
std::uint16_t sample(std::uint32_t x, std::uint32_t y, int channel, int depth)
{
    std::uint32_t h = x * 73856093u ^ y * 19349663u ^ std::uint32_t(channel) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    const std::uint32_t max = (1u << depth) - 1;
    const std::uint32_t smooth = (x * 5 + y * 3 + std::uint32_t(channel) * 40) % (max + 1);
    const bool noisy = (x / 16 + y / 16) % 3 == 0;
    return std::uint16_t(noisy ? h % (max + 1) : smooth);
}

struct Kind {
    const char *name;
    ColourType type;
    std::uint8_t depth;
    bool trns = false;
    bool interlaced = false;
    // Qt's reader takes a 16-bit RGB picture with a tRNS chunk for four
    // samples a pixel and gives garbage; it is compared with the same
    // picture whose alpha says what the tRNS chunk says.
    bool qtMisreads = false;
};

QByteArray bytesOf(const png_fixture::PngRecipe &recipe)
{
    const std::vector<std::uint8_t> bytes = png_fixture::encode(recipe);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

png_fixture::PngRecipe recipeOf(const Kind &kind, QSize size)
{
    png_fixture::PngRecipe recipe;
    recipe.width = std::uint32_t(size.width());
    recipe.height = std::uint32_t(size.height());
    recipe.bitDepth = kind.depth;
    recipe.colourType = kind.type;
    recipe.interlaced = kind.interlaced;
    const int channels = png_fixture::samplesPerPixel(kind.type);
    for (std::uint32_t y = 0; y < recipe.height; ++y)
        for (std::uint32_t x = 0; x < recipe.width; ++x)
            for (int c = 0; c < channels; ++c)
                recipe.samples.push_back(sample(x, y, c, kind.depth));
    const int depth = kind.depth;
    if (kind.type == ColourType::Palette) {
        for (int i = 0; i < (1 << depth); ++i)
            for (int c = 0; c < 3; ++c)
                recipe.plte.push_back(std::uint8_t(sample(std::uint32_t(i), 7, c, 8)));
        if (kind.trns)
            for (int i = 0; i < (1 << depth) / 2; ++i)
                recipe.trns.push_back(std::uint8_t(i * 37 % 256));
    } else if (kind.trns) {
        // The colour that is transparent, 16 bits a sample whatever the depth.
        const int values = kind.type == ColourType::Grey ? 1 : 3;
        for (int c = 0; c < values; ++c) {
            const std::uint16_t v = sample(0, 0, c, depth);
            recipe.trns.push_back(std::uint8_t(v >> 8));
            recipe.trns.push_back(std::uint8_t(v & 0xff));
        }
    }
    return recipe;
}

QByteArray pngOf(const Kind &kind, QSize size)
{
    return bytesOf(recipeOf(kind, size));
}

// An RGB picture with a tRNS chunk as the same picture with an alpha channel.
QByteArray withAlphaOfItsTrns(const Kind &kind, QSize size)
{
    const png_fixture::PngRecipe rgb = recipeOf(kind, size);
    png_fixture::PngRecipe rgba = rgb;
    rgba.colourType = ColourType::Rgba;
    rgba.trns.clear();
    rgba.samples.clear();
    const auto trns = [&rgb](int c) {
        return std::uint16_t(rgb.trns[std::size_t(2 * c)] << 8 | rgb.trns[std::size_t(2 * c + 1)]);
    };
    const std::uint16_t opaque = std::uint16_t((1 << rgb.bitDepth) - 1);
    for (std::size_t i = 0; i < rgb.samples.size(); i += 3) {
        const bool clear = rgb.samples[i] == trns(0) && rgb.samples[i + 1] == trns(1) &&
                           rgb.samples[i + 2] == trns(2);
        rgba.samples.insert(rgba.samples.end(), rgb.samples.begin() + std::ptrdiff_t(i),
                            rgb.samples.begin() + std::ptrdiff_t(i) + 3);
        rgba.samples.push_back(clear ? 0 : opaque);
    }
    return bytesOf(rgba);
}

const Kind kKinds[] = {
    {"Rgb8", ColourType::Rgb, 8},
    {"Rgba8", ColourType::Rgba, 8},
    {"Rgb8WithTrns", ColourType::Rgb, 8, true},
    {"Palette8WithTrns", ColourType::Palette, 8, true},
    {"Palette4", ColourType::Palette, 4},
    {"Palette1WithTrns", ColourType::Palette, 1, true},
    {"Grey8", ColourType::Grey, 8},
    {"Grey1", ColourType::Grey, 1},
    {"Grey2", ColourType::Grey, 2},
    {"Grey4WithTrns", ColourType::Grey, 4, true},
    {"Grey16", ColourType::Grey, 16},
    {"GreyAlpha8", ColourType::GreyAlpha, 8},
    {"GreyAlpha16", ColourType::GreyAlpha, 16},
    {"Rgb16", ColourType::Rgb, 16},
    {"Rgba16", ColourType::Rgba, 16},
    {"Grey16WithTrns", ColourType::Grey, 16, true},
    {"Rgb16WithTrns", ColourType::Rgb, 16, true, false, true},
};

// The fits the frame offers: each mode, gravity by content and by hand, a
// crop, each resampling, a background for what is transparent or left over.
std::vector<std::pair<const char *, FitRequest>> requests()
{
    std::vector<std::pair<const char *, FitRequest>> all;
    FitRequest r;
    r.background = QColor(20, 200, 90);
    all.emplace_back("auto", r);
    r.mode = FitMode::Cover;
    all.emplace_back("cover by content", r);
    r.gravity = Gravity::SouthEast;
    r.resample = Resample::Linear;
    all.emplace_back("cover south-east, linear", r);
    r.mode = FitMode::Contain;
    r.gravity = Gravity::North;
    r.resample = Resample::Mitchell;
    all.emplace_back("contain north, Mitchell", r);
    r.mode = FitMode::Stretch;
    r.resample = Resample::Stored;
    all.emplace_back("stretch", r);
    return all;
}

// The largest difference of two pictures' bytes, -1 when their sizes differ.
int largestDifference(const RgbImage &a, const RgbImage &b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int most = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        most = std::max(most, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return most;
}

// A cover window that the content places along the width is followed by
// adding the rows down first and narrowing them last, the reverse of the
// whole picture's order: the same sums, rounded in another order.
bool placedAlongTheWidth(const FitPlan &plan, const FitRequest &request)
{
    return plan.mode == FitMode::Cover && request.gravity == Gravity::Content && plan.cutWidth > 0;
}

void expectSameFit(const FittedSource &byRows, const FittedSource &whole, const std::string &what,
                   int tolerance = 0)
{
    ASSERT_TRUE(whole.error.isEmpty()) << what << ": " << refusalWords(whole.error).toStdString();
    ASSERT_TRUE(byRows.error.isEmpty()) << what << ": " << refusalWords(byRows.error).toStdString();
    EXPECT_EQ(byRows.plan.mode, whole.plan.mode) << what;
    EXPECT_EQ(byRows.plan.graphic, whole.plan.graphic) << what;
    EXPECT_EQ(byRows.plan.resample, whole.plan.resample) << what;
    EXPECT_EQ(byRows.plan.window, whole.plan.window) << what;
    EXPECT_EQ(byRows.plan.target, whole.plan.target) << what;
    EXPECT_EQ(byRows.plan.cutWidth, whole.plan.cutWidth) << what;
    EXPECT_EQ(byRows.plan.cutHeight, whole.plan.cutHeight) << what;
    EXPECT_EQ(byRows.sourceSize, whole.sourceSize) << what;
    const int fitted = largestDifference(byRows.fitted, whole.fitted);
    const int independent = largestDifference(byRows.independent, whole.independent);
    EXPECT_TRUE(fitted >= 0 && fitted <= tolerance) << what << ": " << fitted;
    EXPECT_TRUE(independent >= 0 && independent <= tolerance) << what << ": " << independent;
}

// png read by rows against wholePng (the same picture) decoded whole.
void expectFitsAsWhole(const QByteArray &png, const QByteArray &wholePng, const FitRequest &request,
                       const std::string &what)
{
    // An interlaced PNG is decoded whole by the way every file takes.
    const FittedSource whole = isSequentialPng(wholePng)
                                   ? fitWholePicture(wholePng, "png", kFrame, request)
                                   : fitSourceBytes(wholePng, "png", kFrame, request);
    expectSameFit(fitPngByRows(png, kFrame, request), whole, what,
                  placedAlongTheWidth(whole.plan, request) ? 1 : 0);
}

class EachKind : public testing::TestWithParam<Kind> {};

TEST_P(EachKind, ReadByRowsFitsAsTheWholePictureInEveryFit)
{
    const QSize size(701, 433);
    const QByteArray png = pngOf(GetParam(), size);
    ASSERT_TRUE(isSequentialPng(png));
    const QByteArray same = GetParam().qtMisreads ? withAlphaOfItsTrns(GetParam(), size) : png;
    for (const auto &[name, request] : requests())
        expectFitsAsWhole(png, same, request, name);
}

INSTANTIATE_TEST_SUITE_P(PngKinds, EachKind, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind> &info) { return info.param.name; });

// Sizes below, at and above the frame's, odd ones, wide and tall, and one
// large enough that the plan looks at a sparse grid of its pixels.
struct Sized {
    const char *name;
    QSize size;
    Kind kind;
};

class EachSize : public testing::TestWithParam<Sized> {};

TEST_P(EachSize, ReadByRowsFitsAsTheWholePictureInEveryFit)
{
    const QByteArray png = pngOf(GetParam().kind, GetParam().size);
    for (auto [name, request] : requests()) {
        expectFitsAsWhole(png, png, request, name);
        // A crop, fitted as if it were the picture.
        const QSize s = GetParam().size;
        request.crop = QRectF(s.width() / 5.0, s.height() / 3.0, s.width() / 2.0, s.height() / 2.5);
        expectFitsAsWhole(png, png, request, std::string(name) + ", cropped");
    }
}

INSTANTIATE_TEST_SUITE_P(
    PngSizes, EachSize,
    testing::Values(Sized{"Tiny", {7, 5}, kKinds[1]}, Sized{"TheFrame", {342, 134}, kKinds[1]},
                    Sized{"OneRow", {2001, 1}, kKinds[0]}, Sized{"OneColumn", {1, 999}, kKinds[6]},
                    Sized{"Tall", {313, 997}, kKinds[3]}, Sized{"Wide", {1999, 211}, kKinds[13]},
                    Sized{"SparselySampled", {2003, 1501}, kKinds[1]},
                    Sized{"CoveredAcross", {3001, 977}, kKinds[14]}),
    [](const testing::TestParamInfo<Sized> &info) { return info.param.name; });

// An interlaced PNG is decoded whole, and gives what the same picture not
// interlaced gives read by rows.
TEST(InterlacedPng, IsDecodedWholeAndGivesWhatItsRowsGive)
{
    for (const Kind &kind : {kKinds[1], kKinds[3], kKinds[14]}) {
        Kind interlaced = kind;
        interlaced.interlaced = true;
        const QByteArray adam7 = pngOf(interlaced, QSize(517, 203));
        const QByteArray plain = pngOf(kind, QSize(517, 203));
        EXPECT_FALSE(isSequentialPng(adam7)) << kind.name;
        for (const auto &[name, request] : requests())
            expectFitsAsWhole(plain, adam7, request, std::string(kind.name) + ", " + name);
    }
}

// The chunks of a PNG, to break one of them.
struct PngChunk {
    qsizetype at = 0; // its length field
    QByteArray type;
    qsizetype length = 0;
};

std::vector<PngChunk> chunksOf(const QByteArray &png)
{
    std::vector<PngChunk> chunks;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto *b = reinterpret_cast<const unsigned char *>(png.constData()) + at;
        const qsizetype length = qsizetype(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
        chunks.push_back({at, png.mid(at + 4, 4), length});
        at += 12 + length;
    }
    return chunks;
}

PngChunk chunkOf(const QByteArray &png, const char *type)
{
    for (const PngChunk &c : chunksOf(png))
        if (c.type == type)
            return c;
    ADD_FAILURE() << "no " << type;
    return {};
}

QByteArray withChunkBefore(const QByteArray &png, const char *before, const char *type,
                           const QByteArray &body, bool goodCrc)
{
    std::vector<std::uint8_t> data(body.begin(), body.end());
    std::vector<std::uint8_t> bytes = png_fixture::chunk({type, data});
    if (!goodCrc)
        bytes.back() ^= 1;
    QByteArray out = png;
    out.insert(chunkOf(png, before).at, reinterpret_cast<const char *>(bytes.data()),
               qsizetype(bytes.size()));
    return out;
}

struct Broken {
    const char *name;
    QByteArray (*make)(const QByteArray &png);
};

const Broken kBroken[] = {
    {"CutInItsRows",
     [](const QByteArray &png) {
         const PngChunk idat = chunkOf(png, "IDAT");
         return png.left(idat.at + 8 + idat.length / 2);
     }},
    {"BadCrcOnItsData",
     [](const QByteArray &png) {
         QByteArray out = png;
         const PngChunk idat = chunkOf(png, "IDAT");
         out[idat.at + 8 + idat.length] = char(out[idat.at + 8 + idat.length] ^ 1);
         return out;
     }},
    {"BadCrcOnTextBeforeItsData",
     [](const QByteArray &png) {
         return withChunkBefore(png, "IDAT", "tEXt", QByteArray("Comment\0x", 9), false);
     }},
    {"BadCrcOnTextAfterItsData",
     [](const QByteArray &png) {
         return withChunkBefore(png, "IEND", "tEXt", QByteArray("Comment\0x", 9), false);
     }},
    {"BadCrcOnItsEnd",
     [](const QByteArray &png) {
         QByteArray out = png;
         out[out.size() - 1] = char(out[out.size() - 1] ^ 1);
         return out;
     }},
    {"NoEnd", [](const QByteArray &png) { return png.left(chunkOf(png, "IEND").at); }},
    {"AGammaOfOne",
     [](const QByteArray &png) {
         return withChunkBefore(png, "IDAT", "gAMA", QByteArray("\0\x01\x86\xa0", 4), true);
     }},
    {"AnUnknownCriticalChunk",
     [](const QByteArray &png) { return withChunkBefore(png, "IDAT", "XXXX", "x", true); }},
    {"TooFewRows",
     [](const QByteArray &png) {
         // The header says three more rows than the data hold.
         QByteArray out = png;
         const PngChunk ihdr = chunkOf(png, "IHDR");
         out[ihdr.at + 8 + 7] = char(out[ihdr.at + 8 + 7] + 3);
         std::vector<std::uint8_t> body(out.begin() + ihdr.at + 8, out.begin() + ihdr.at + 8 + 13);
         const std::vector<std::uint8_t> fixed = png_fixture::chunk({"IHDR", body});
         out.replace(
             ihdr.at, qsizetype(fixed.size()),
             QByteArray(reinterpret_cast<const char *>(fixed.data()), qsizetype(fixed.size())));
         return out;
     }},
};

class BrokenPng : public testing::TestWithParam<Broken> {};

// Whatever the whole decode refuses the rows refuse, in libpng's words, and
// what it takes they take, with the same bytes.
TEST_P(BrokenPng, IsRefusedOrTakenAsTheWholeDecodeDoes)
{
    const QByteArray png = GetParam().make(pngOf(kKinds[0], QSize(61, 37)));
    ASSERT_TRUE(isSequentialPng(png));
    FitRequest request;
    request.mode = FitMode::Contain;
    const FittedSource byRows = fitPngByRows(png, kFrame, request);
    const FittedSource whole = fitWholePicture(png, "png", kFrame, request);
    if (whole.error.isEmpty()) {
        expectSameFit(byRows, whole, GetParam().name);
        return;
    }
    const std::string said = refusalWords(byRows.error).toStdString();
    EXPECT_EQ(byRows.error.reason, RefusalReason::NotDecoded) << said;
    EXPECT_NE(said.find("libpng error: "), std::string::npos) << said;
    EXPECT_TRUE(byRows.fitted.pixels.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenPng, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<Broken> &info) {
                             return info.param.name;
                         });

// A PNG of zeros (every row filtered with None) at Deflate's best: the most
// pixels a small file can carry.
QByteArray zerosPng(int width, int height, int depth, bool interlaced)
{
    const auto rawBytes = [depth](std::uint64_t w, std::uint64_t h) {
        return w == 0 || h == 0 ? 0 : (w * 3 * std::uint64_t(depth) / 8 + 1) * h;
    };
    std::uint64_t raw = rawBytes(std::uint64_t(width), std::uint64_t(height));
    if (interlaced) {
        // The seven passes of Adam7 (ISO/IEC 15948, 8.2), each with its rows.
        static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        raw = 0;
        for (const auto &p : passes)
            raw += rawBytes(std::uint64_t((width - p[0] + p[2] - 1) / p[2]),
                            std::uint64_t((height - p[1] + p[3] - 1) / p[3]));
    }
    const auto be32 = [](std::uint32_t v) {
        return std::vector<std::uint8_t>{std::uint8_t(v >> 24), std::uint8_t(v >> 16),
                                         std::uint8_t(v >> 8), std::uint8_t(v)};
    };
    std::vector<std::uint8_t> ihdr = be32(std::uint32_t(width));
    for (const std::uint8_t b : be32(std::uint32_t(height)))
        ihdr.push_back(b);
    for (const std::uint8_t b : {std::uint8_t(depth), std::uint8_t(2), std::uint8_t(0),
                                 std::uint8_t(0), std::uint8_t(interlaced ? 1 : 0)})
        ihdr.push_back(b);
    std::vector<std::uint8_t> bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const png_fixture::Chunk &c :
         {png_fixture::Chunk{"IHDR", ihdr},
          png_fixture::Chunk{"IDAT", png_fixture::compressedZeros(raw)},
          png_fixture::Chunk{"IEND", {}}}) {
        const std::vector<std::uint8_t> chunk = png_fixture::chunk(c);
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

struct LargePng {
    const char *name;
    int width, height, depth;
    bool interlaced;
    const char *refusal; // nullptr: prepared
};

class LargePngInTheChild : public testing::TestWithParam<LargePng> {};

// Past what a whole decode may take (40 megapixels, 16-bit ones 24), a PNG
// read by rows is prepared in the confined child; an interlaced one, decoded
// whole, is still refused there.
TEST_P(LargePngInTheChild, IsPreparedByRowsOrRefusedWhenItWouldBeWhole)
{
    const LargePng &c = GetParam();
    const TempDir dir;
    const std::string path = dir.file("large.png");
    writeFile(path, zerosPng(c.width, c.height, c.depth, c.interlaced));
    FitRequest request;
    request.background = QColor(0, 0, 255);
    const FittedSource result = readAndFitIsolated(QString::fromStdString(path), kFrame, request);
    const std::string said = refusalWords(result.error).toStdString();
    if (c.refusal) {
        EXPECT_NE(said.find(c.refusal), std::string::npos) << said;
        return;
    }
    ASSERT_TRUE(result.error.isEmpty()) << said;
    EXPECT_EQ(result.sourceSize, QSizeF(c.width, c.height));
    // Black where the picture is, the background beside it.
    const QRect target = result.plan.target;
    EXPECT_EQ(result.plan.mode, FitMode::Contain);
    for (int y = 0; y < kFrame.height(); ++y)
        for (int x = 0; x < kFrame.width(); ++x)
            ASSERT_EQ(at(result.fitted, x, y), target.contains(x, y)
                                                   ? (std::array<int, 3>{0, 0, 0})
                                                   : (std::array<int, 3>{0, 0, 255}))
                << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LargePngInTheChild,
    testing::Values(LargePng{"Rgb8Of45Megapixels", 9000, 5000, 8, false, nullptr},
                    LargePng{"Rgb16Of30Megapixels", 6000, 5000, 16, false, nullptr},
                    LargePng{"Rgb8Of45MegapixelsInterlaced", 9000, 5000, 8, true, kOverBudget},
                    LargePng{"Rgb16Of30MegapixelsInterlaced", 6000, 5000, 16, true, kOverBudget}),
    [](const testing::TestParamInfo<LargePng> &info) { return info.param.name; });

} // namespace
