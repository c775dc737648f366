#include "image/png_decoder.h"

#include "tests/image/png_cases.h"
#include "tests/image/png_fixture.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

namespace {

constexpr std::uint32_t kWidth = 342;
constexpr std::uint32_t kHeight = 134;

// FNV-1a, 64 bits: a short, stable digest of the decoded bytes.
std::uint64_t digest(const std::uint8_t *data, std::size_t size)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string okOutcome(int rows, int cols, int channels, const std::uint8_t *data, std::size_t size)
{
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
    return "?";
}

// The same from cv::imread(IMREAD_UNCHANGED), as the program decoded before.
std::string openCvOutcome(const std::string &path)
{
    cv::Mat image;
    try {
        image = cv::imread(path, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception &) {
    }
    if (image.empty())
        return "corrupt";
    if (image.depth() != CV_8U || (image.channels() != 3 && image.channels() != 4))
        return "unsupported";
    return okOutcome(image.rows, image.cols, image.channels(), image.ptr<std::uint8_t>(0),
                     image.total() * image.elemSize());
}

class DecodeEquivalence : public testing::TestWithParam<png_cases::Case> {};

TEST_P(DecodeEquivalence, SameAsOpenCv)
{
    png_fixture::TempDir dir;
    const std::string path = dir.file("case.png");
    png_fixture::writeFile(path, GetParam().bytes());
    testing::internal::CaptureStderr();
    const std::string ours = decoderOutcome(path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string theirs = openCvOutcome(path);
    EXPECT_EQ(ours, theirs);
    // Records what OpenCV gave, as the table that png_decoder_golden.inc holds.
    if (const char *golden = std::getenv("PNG_DECODER_GOLDEN_OUT")) {
        std::ofstream out(golden, std::ios::app);
        out << "{\"" << GetParam().name << "\", \"" << theirs << "\"},\n";
    }
}

INSTANTIATE_TEST_SUITE_P(PngDecoder, DecodeEquivalence, testing::ValuesIn(png_cases::all()),
                         [](const testing::TestParamInfo<png_cases::Case> &info) {
                             return info.param.name;
                         });

} // namespace
