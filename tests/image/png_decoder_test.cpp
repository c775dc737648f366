/*
 * Feeds PNG files built by the fixtures to decodePng and checks status, channels and pixels. The
 * first half reduces a decode to one short text and compares it with a table looked up by case
 * name; the second half builds single pictures for rules that deserve exact pixel checks. Both
 * halves pass through a temporary file, because the decoder takes a path. The expected size is
 * given with every call, so a case whose picture isn't 342 by 134 ends as a wrong size.
 */
#include "png_decoder.h"

#include "png_cases.h"
#include "png_fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr std::uint32_t kWidth = 342;
constexpr std::uint32_t kHeight = 134;

// FNV-1a, 64 bits: a short, stable digest of the decoded bytes.
std::uint64_t digest(const std::uint8_t *data, std::size_t size)
{
    // The xor comes before the multiplication; swapping them gives plain FNV-1 and other digests
    // than the recorded ones. The product wraps modulo 2^64, which unsigned arithmetic defines,
    // and empty input returns this starting value.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Takes rows first but prints columns first: 134 rows, 342 columns and 4 channels give "ok
// 342x134x4 " and sixteen hex digits. The golden table holds this text, so a change of format
// invalidates its entries.
std::string okOutcome(int rows, int cols, int channels, const std::uint8_t *data, std::size_t size)
{
    // Three ints of at most 11 characters, the 16 digits, the separators and the NUL need 56 bytes
    // at most.
    char text[64];
    std::snprintf(text, sizeof text, "ok %dx%dx%d %016llx", cols, rows, channels,
                  static_cast<unsigned long long>(digest(data, size)));
    return text;
}

// What the program made of a file: "corrupt", "unsupported" or "ok", the
// size and channels, and a digest of the bytes.
std::string decoderOutcome(const std::string &path)
{
    const DecodedPng decoded = decodePng(path, kWidth, kHeight);
    switch (decoded.status) {
    case DecodedPng::Status::Ok:
        return okOutcome(decoded.picture.rows, decoded.picture.cols, decoded.picture.channels,
                         decoded.picture.pixels.data(), decoded.picture.pixels.size());
    case DecodedPng::Status::Corrupt:
        return "corrupt";
    case DecodedPng::Status::Unsupported:
        return "unsupported";
    case DecodedPng::Status::WrongSize:
        return "wrong size";
    case DecodedPng::Status::NotPng:
        return "not png";
    case DecodedPng::Status::Unreadable:
        return "unreadable";
    }
    // Reached when the status matches no enumerator. Without a default label, a compiler can warn
    // when a new status has no text here.
    return "?";
}

struct Golden {
    const char *name;
    const char *outcome;
};

const Golden kGolden[] = {
#include "png_decoder_golden.inc"
};

// Returns null for a name the table lacks, which the caller has to test before comparing. With a
// repeated name the first entry wins.
const char *goldenOutcome(const std::string &name)
{
    for (const Golden &golden : kGolden) {
        if (name == golden.name)
            return golden.outcome;
    }
    return nullptr;
}

// Each file decodes to what OpenCV's imread(IMREAD_UNCHANGED) gave for it
// (recorded while the program used it), and nothing is printed.
class DecodeEquivalence : public testing::TestWithParam<png_cases::Case> {};

TEST_P(DecodeEquivalence, SameAsOpenCvGave)
{
    const char *expected = goldenOutcome(GetParam().name);
    // Has to stop the test, not just record a failure: the comparison at the end would otherwise
    // read a null string.
    ASSERT_NE(expected, nullptr) << "no golden outcome for " << GetParam().name;
    TempDir dir;
    const std::string path = dir.file("case.png");
    png_fixture::writeFile(path, GetParam().bytes());
    // Capturing starts after the fixture is written, so the text checked is what decoding printed.
    testing::internal::CaptureStderr();
    const std::string ours = decoderOutcome(path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ours, expected);
}

// The parameterized test finds a missing entry; equal counts then also reveal a leftover one, as
// case names are distinct.
TEST(DecodeEquivalenceTable, HasOneOutcomePerCase)
{
    EXPECT_EQ(png_cases::all().size(), std::size(kGolden));
}

INSTANTIATE_TEST_SUITE_P(PngDecoder, DecodeEquivalence, testing::ValuesIn(png_cases::all()),
                         [](const testing::TestParamInfo<png_cases::Case> &info) {
                             // GoogleTest takes letters, digits and underscores here and wants the
                             // names unique, so a case name with a space or hyphen would be
                             // refused.
                             return info.param.name;
                         });

} // namespace

namespace {

using namespace png_fixture;

// Four pixels' worth of a small picture: red, green, blue, red, repeated.
PngRecipe stripes(ColourType type)
{
    PngRecipe recipe;
    recipe.width = kWidth;
    recipe.height = kHeight;
    recipe.colourType = type;
    const std::uint16_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // 342 is a multiple of 3, so every row starts with red and the picture is vertical stripes:
    // pixel i has colour i % 3 wherever the rows break.
    for (std::uint32_t i = 0; i < kWidth * kHeight; ++i) {
        // A paletted pixel is one index, other types get three samples. That fits Rgb; with Rgba
        // or the grey types encode would throw over the count.
        if (type == Palette)
            recipe.samples.push_back(std::uint16_t(i % 3));
        else
            recipe.samples.insert(recipe.samples.end(), colours[i % 3], colours[i % 3] + 3);
    }
    if (type == Palette)
        recipe.plte = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    return recipe;
}

class PngDecoder : public testing::Test {
protected:
    DecodedPng decode(const std::vector<std::uint8_t> &bytes)
    {
        const std::string path = m_dir.file("picture.png");
        writeFile(path, bytes);
        return decodePng(path, kWidth, kHeight);
    }

    TempDir m_dir;
};

TEST_F(PngDecoder, RgbWithATrnsColourGetsAlphaZeroOnThatColourOnly)
{
    PngRecipe recipe = stripes(Rgb);
    // The samples are 0, 255 and 0, two bytes each with the high byte first, even though the
    // picture has 8 bits a sample.
    recipe.trns = {0, 0, 0, 255, 0, 0}; // green, 16 bits a sample
    const DecodedPng decoded = decode(encode(recipe));
    ASSERT_EQ(decoded.status, DecodedPng::Status::Ok);
    ASSERT_EQ(decoded.picture.channels, 4);
    // The decoder gives blue first, so red (255, 0, 0) is expected as 0, 0, 255 and then alpha.
    const std::uint8_t expected[3][4] = {{0, 0, 255, 255}, {0, 255, 0, 0}, {255, 0, 0, 255}};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(std::memcmp(&decoded.picture.pixels[4 * i], expected[i % 3], 4), 0) << i;
}

TEST_F(PngDecoder, PaletteEntriesPastTheTrnsListAreOpaque)
{
    PngRecipe recipe = stripes(Palette);
    // One alpha for three palette entries: index 0 gets 10, and indices 1 and 2 must come out as
    // 255.
    recipe.trns = {10};
    const DecodedPng decoded = decode(encode(recipe));
    ASSERT_EQ(decoded.status, DecodedPng::Status::Ok);
    ASSERT_EQ(decoded.picture.channels, 4);
    const std::uint8_t expected[3][4] = {{0, 0, 255, 10}, {0, 255, 0, 255}, {255, 0, 0, 255}};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(std::memcmp(&decoded.picture.pixels[4 * i], expected[i % 3], 4), 0) << i;
}

TEST_F(PngDecoder, AHugeCompressedTextChunkIsSkipped)
{
    // Text and a colour profile that would inflate to 256 MiB each.
    std::vector<std::uint8_t> body = {'k', 0, 0};
    const auto zeros = compressedZeros(std::uint64_t(256) << 20);
    body.insert(body.end(), zeros.begin(), zeros.end());
    PngRecipe recipe = stripes(Rgb);
    recipe.ancillary = {{"zTXt", body}, {"iCCP", body}};
    const DecodedPng decoded = decode(encode(recipe));
    ASSERT_EQ(decoded.status, DecodedPng::Status::Ok);
    EXPECT_EQ(decoded.picture.channels, 3);
}

TEST_F(PngDecoder, AGigabyteOfCompressedZerosAfterTheLastRowIsNotInflated)
{
    // The time it takes is in image_benchmark; here, that it is accepted with
    // the right pixels.
    const std::string path = m_dir.file("zeros.png");
    writeWithTrailingZeros(path, stripes(Rgb), std::uint64_t(1) << 30);
    EXPECT_LT(std::filesystem::file_size(path), 2u << 20);
    testing::internal::CaptureStderr();
    const DecodedPng decoded = decodePng(path, kWidth, kHeight);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(decoded.status, DecodedPng::Status::Ok);
    ASSERT_EQ(decoded.picture.channels, 3);
    const std::uint8_t expected[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    // 997 leaves 1 when divided by 3, so the 46 sampled pixels take the three colours in turn
    // while spreading over the whole picture.
    for (std::size_t i = 0; i < std::size_t(kWidth) * kHeight; i += 997)
        ASSERT_EQ(std::memcmp(&decoded.picture.pixels[3 * i], expected[i % 3], 3), 0) << i;
}

TEST_F(PngDecoder, SizeIsCheckedBeforeAnythingElse)
{
    // A wrong size wins over a broken body: nothing past IHDR is read.
    auto bytes = encode(stripes(Rgb));
    // IEND takes the last 12 bytes, so this also cuts 8 from IDAT: its CRC and the Adler-32 that
    // ends the zlib stream.
    bytes.resize(bytes.size() - 20);
    EXPECT_EQ(decodePng(m_dir.file("absent.png"), kWidth, kHeight).status,
              DecodedPng::Status::Unreadable);
    const std::string path = m_dir.file("short.png");
    writeFile(path, bytes);
    EXPECT_EQ(decodePng(path, kWidth + 1, kHeight).status, DecodedPng::Status::WrongSize);
    EXPECT_EQ(decodePng(path, kWidth, kHeight).status, DecodedPng::Status::Corrupt);
    EXPECT_EQ(decodePng(m_dir.file(""), kWidth, kHeight).status, DecodedPng::Status::Unreadable);
}

TEST_F(PngDecoder, AFifoIsRefusedWithoutWaitingForAWriter)
{
    const std::string path = m_dir.file("fifo.png");
    // Opening a FIFO to read normally blocks until someone opens it to write. Nobody does here, so
    // a decoder that waited would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(decodePng(path, kWidth, kHeight).status, DecodedPng::Status::Unreadable);
}

} // namespace
