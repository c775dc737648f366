/*
 * Writes PNG files into a temporary folder, runs generateTransferImage on them and checks either
 * the exact bytes or the reason for refusal. Expected bytes come from two sources:
 * stripesTransfer() lays them out by hand, independently of the converter, while other tests use
 * convertPicture as the reference and so check mainly the reading of the file. Refused files are a
 * table of byte makers run through one parameterised test.
 */
#include "image_generator.h"

#include "png_fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>

namespace {

// The size is written out here, so the expected 46852 bytes below hang on these two numbers: 1024
// + 134 * 342.
constexpr int kRows = 134;
constexpr int kCols = 342;

// Column c is red, green or blue as c % 3 is 0, 1 or 2 (blue first in memory).
Picture stripes(int channels, std::uint8_t alpha = 255)
{
    Picture picture{kRows, kCols, channels, {}};
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kCols; ++col) {
            const int c = col % 3;
            // Column 0 gives 0, 0, 255, which is red, since blue is stored first.
            picture.pixels.insert(picture.pixels.end(),
                                  {std::uint8_t(c == 2 ? 255 : 0), std::uint8_t(c == 1 ? 255 : 0),
                                   std::uint8_t(c == 0 ? 255 : 0)});
            if (channels == 4)
                picture.pixels.push_back(alpha);
        }
    }
    return picture;
}

// The transfer image of stripes(), written out by hand.
std::vector<std::uint8_t> stripesTransfer(std::uint8_t alpha)
{
    // The table is 256 entries of four bytes. Three are filled and the other 253 stay zero, which
    // the comparison of whole vectors also checks.
    std::vector<std::uint8_t> bytes(1024, 0);
    // Entries follow col % 3 (red, green, blue), so the index written for a pixel is simply its
    // column modulo 3.
    const std::uint8_t entries[3][4] = {{0, 0, 255, alpha}, {0, 255, 0, alpha}, {255, 0, 0, alpha}};
    for (int e = 0; e < 3; ++e)
        std::copy(entries[e], entries[e] + 4, bytes.begin() + 4 * e);
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kCols; ++col)
            bytes.push_back(std::uint8_t(col % 3));
    }
    return bytes;
}

// The seed fixes the whole picture: the same seed and channel count give the same pixels on each
// run, so a failure can be repeated.
Picture noise(int channels, unsigned seed)
{
    Picture picture{kRows, kCols, channels, {}};
    std::mt19937 random(seed);
    picture.pixels.resize(std::size_t(kRows) * kCols * std::size_t(channels));
    for (auto &v : picture.pixels)
        v = std::uint8_t(random());
    return picture;
}

// Filler bytes for any colour type, not only grey: the count is width * height * samples * bytes,
// and 16-bit samples take two bytes each. The values i * 7 wrap at 256 and run through all 256
// byte values before repeating.
std::vector<std::uint8_t> greySamples(int samplesPerPixel, int bytesPerSample, int width,
                                      int height)
{
    std::vector<std::uint8_t> samples;
    for (int i = 0; i < width * height * samplesPerPixel * bytesPerSample; ++i)
        samples.push_back(std::uint8_t(i * 7));
    return samples;
}

// These checks do not stop the test, so a refused file goes on to the byte comparison; the refusal
// is printed as a number to show the cause.
void expectAccepted(const GeneratedImage &result)
{
    EXPECT_TRUE(result.ok) << int(result.refusal);
    EXPECT_EQ(result.refusal, ImageRefusal::None);
    EXPECT_EQ(result.bytes.size(), 46852u);
}

class ImageGenerator : public testing::Test {
protected:
    // Returns the path, so a call can stand directly as the argument of generateTransferImage. The
    // name only has to be unique within one test, as gtest builds a new fixture, and with it a new
    // m_dir, for each.
    std::string write(const std::string &name, const std::vector<std::uint8_t> &bytes)
    {
        const std::string path = m_dir.file(name);
        png_fixture::writeFile(path, bytes);
        return path;
    }

    TempDir m_dir;
};

// The file has no alpha, yet the expected table entries hold 255: a picture without alpha counts
// as opaque.
TEST_F(ImageGenerator, ThreeChannelFileGivesTheExpectedBytes)
{
    const auto result =
        generateTransferImage(write("rgb.png", png_fixture::encodePicture(stripes(3))));
    expectAccepted(result);
    EXPECT_EQ(result.bytes, stripesTransfer(255));
}

TEST_F(ImageGenerator, FourChannelFileGivesTheExpectedBytes)
{
    const auto result =
        generateTransferImage(write("rgba.png", png_fixture::encodePicture(stripes(4, 200))));
    expectAccepted(result);
    EXPECT_EQ(result.bytes, stripesTransfer(200));
}

// The palette is in the file's red, green, blue order and the indices are col % 3, so this is the
// same picture as stripes(3) and must give the same bytes.
TEST_F(ImageGenerator, PalettedFileIsAcceptedAsItsColours)
{
    std::vector<std::uint8_t> indices;
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kCols; ++col)
            indices.push_back(std::uint8_t(col % 3));
    }
    const std::vector<std::uint8_t> plte = {255, 0, 0, 0, 255, 0, 0, 0, 255}; // red first
    const auto result = generateTransferImage(write(
        "paletted.png", png_fixture::encode(kCols, kRows, 8, png_fixture::Palette, indices, plte)));
    expectAccepted(result);
    EXPECT_EQ(result.bytes, stripesTransfer(255));
}

TEST_F(ImageGenerator, GreyWithAlphaIsAcceptedAsFourChannels)
{
    const auto samples = greySamples(2, 1, kCols, kRows);
    const auto result = generateTransferImage(write(
        "grey_alpha.png", png_fixture::encode(kCols, kRows, 8, png_fixture::GreyAlpha, samples)));
    expectAccepted(result);

    Picture expected{kRows, kCols, 4, {}};
    // Two samples make one pixel, grey then alpha. The grey is repeated for blue, green and red,
    // so samples 0, 7 become the pixel 0, 0, 0, 7.
    for (std::size_t i = 0; i < samples.size(); i += 2)
        expected.pixels.insert(expected.pixels.end(),
                               {samples[i], samples[i], samples[i], samples[i + 1]});
    EXPECT_EQ(result.bytes, convertPicture(expected));
}

TEST_F(ImageGenerator, SameFileTwiceGivesTheSameBytes)
{
    const Picture picture = noise(4, 99); // far more than 256 keys
    const std::string path = write("noise.png", png_fixture::encodePicture(picture));
    const auto first = generateTransferImage(path);
    const auto second = generateTransferImage(path);
    expectAccepted(first);
    EXPECT_EQ(first.bytes, second.bytes);
    // Equal results alone could both be wrong in the same way; this ties them to the conversion of
    // the picture in memory.
    EXPECT_EQ(first.bytes, convertPicture(picture));
}

// The callback must come once per row, from 0 to 133, in order and without gaps. The size is
// asserted first because the loop indexes the vector.
TEST_F(ImageGenerator, ReportsEachRowOfTheIndexPass)
{
    std::vector<int> rows;
    const auto result =
        generateTransferImage(write("rgb.png", png_fixture::encodePicture(stripes(3))),
                              [&rows](int row) { rows.push_back(row); });
    expectAccepted(result);
    ASSERT_EQ(rows.size(), 134u);
    for (int i = 0; i < 134; ++i)
        EXPECT_EQ(rows[std::size_t(i)], i);
}

TEST_F(ImageGenerator, HeaderClaimingAHugePictureIsRefusedWithoutDecoding)
{
    // Signature and IHDR only: had the decoder run, it would have found no
    // data and the message would be the corrupt-file one.
    const std::string path = write("huge.png", png_fixture::headerOnly(30000, 30000));
    // Guards the premise of the test: signature and IHDR take 8 + 25 = 33 bytes, so there is no
    // room for picture data.
    ASSERT_LT(std::filesystem::file_size(path), 100u);
    const auto start = std::chrono::steady_clock::now();
    const auto result = generateTransferImage(path);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.refusal, ImageRefusal::WrongSize);
    // A second sign that nothing was decoded; the bound is wall-clock time and includes opening
    // the file.
    EXPECT_LT(elapsed, std::chrono::milliseconds(100));
}

// A file that must be refused, and why.
struct Refusal {
    std::string name;
    // A function, so the bytes are made when the case runs and not when the table is built at
    // registration.
    std::function<std::vector<std::uint8_t>()> bytes;
    ImageRefusal why;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Refusal &refusal, std::ostream *os)
{
    *os << refusal.name;
}

std::vector<Refusal> refusals()
{
    using namespace png_fixture;
    return {
        {"TextFileNamedPng",
         [] {
             const std::string text = "isto não é uma imagem\n";
             return std::vector<std::uint8_t>(text.begin(), text.end());
         },
         ImageRefusal::NotPng},
        {"EmptyFile", [] { return std::vector<std::uint8_t>{}; }, ImageRefusal::NotPng},
        {"SignatureWithoutHeader",
         [] {
             auto bytes = headerOnly(kCols, kRows);
             // Twelve bytes are the signature and the four length bytes of the first chunk. The
             // signature still matches, so the answer is CorruptPng and not NotPng.
             bytes.resize(12);
             return bytes;
         },
         ImageRefusal::CorruptPng},
        {"HeaderWithoutData", [] { return headerOnly(kCols, kRows); }, ImageRefusal::CorruptPng},
        {"TruncatedPng",
         [] {
             auto bytes = encodePicture(stripes(3));
             bytes.resize(bytes.size() / 2);
             return bytes;
         },
         ImageRefusal::CorruptPng},
        {"Rotated134Wide342High",
         [] {
             Picture p = stripes(3);
             // Only the dimensions change places. The number of pixels stays the same, so the
             // buffer still fits, though the stripes no longer stand upright.
             std::swap(p.rows, p.cols);
             return encodePicture(p);
         },
         ImageRefusal::WrongSize},
        {"Smaller",
         [] { return encode(100, 50, 8, Rgb, std::vector<std::uint8_t>(100 * 50 * 3, 1)); },
         ImageRefusal::WrongSize},
        {"OneColumnWider",
         [] { return encode(343, 134, 8, Rgb, std::vector<std::uint8_t>(343 * 134 * 3, 1)); },
         ImageRefusal::WrongSize},
        {"Grey8Bit", [] { return encode(kCols, kRows, 8, Grey, greySamples(1, 1, kCols, kRows)); },
         ImageRefusal::UnsupportedFormat},
        {"Grey16Bit",
         [] { return encode(kCols, kRows, 16, Grey, greySamples(1, 2, kCols, kRows)); },
         ImageRefusal::UnsupportedFormat},
        {"Rgb16Bit", [] { return encode(kCols, kRows, 16, Rgb, greySamples(3, 2, kCols, kRows)); },
         ImageRefusal::UnsupportedFormat},
        {"Rgba16Bit",
         [] { return encode(kCols, kRows, 16, Rgba, greySamples(4, 2, kCols, kRows)); },
         ImageRefusal::UnsupportedFormat},
    };
}

// TEST_P needs a fixture with a parameter, so these cases cannot use ImageGenerator and its
// write().
class RefusedFiles : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedFiles, GetTheirOwnReason)
{
    TempDir dir;
    // One name for each case, ending in .png even for text, so the reason can come only from the
    // contents.
    const std::string path = dir.file("picture.png");
    png_fixture::writeFile(path, GetParam().bytes());
    const auto result = generateTransferImage(path);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.bytes.empty());
    EXPECT_EQ(result.refusal, GetParam().why);
}

INSTANTIATE_TEST_SUITE_P(ImageGenerator, RefusedFiles, testing::ValuesIn(refusals()),
                         [](const testing::TestParamInfo<Refusal> &info) {
                             // gtest accepts only letters, digits and underscores here and wants
                             // each name once, which limits the names in refusals().
                             return info.param.name;
                         });

TEST_F(ImageGenerator, MissingFileAndDirectoryCannotBeRead)
{
    for (const std::string &path : {m_dir.file("absent.png"), m_dir.file("")}) {
        const auto result = generateTransferImage(path);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.refusal, ImageRefusal::Unreadable) << path;
    }
    EXPECT_EQ(generateTransferImage("").refusal, ImageRefusal::Unreadable);
}

} // namespace
