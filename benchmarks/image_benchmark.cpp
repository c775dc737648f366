// The conversion on its own and with decoding from a PNG file.
// Goals on the project's machine: conversion <= 1 ms, decode + conversion
// <= 10 ms. See docs/performance.md.
#include "conversion.h"
#include "image_generator.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace {

// 342 x 134 pixels of random colours: thousands of distinct keys, so the
// palette fills and most keys go through the nearest-key mapping.
Picture manyKeysPicture(int channels)
{
    Picture picture{134, 342, channels, {}};
    picture.pixels.resize(std::size_t(134) * 342 * std::size_t(channels));
    std::mt19937 random(2024);
    for (auto &v : picture.pixels)
        v = std::uint8_t(random());
    return picture;
}

// A smooth gradient with an alpha ramp: like a real picture, it compresses.
Picture gradientPicture()
{
    Picture picture{134, 342, 4, {}};
    for (int row = 0; row < 134; ++row) {
        for (int col = 0; col < 342; ++col) {
            picture.pixels.insert(picture.pixels.end(),
                                  {std::uint8_t(col * 255 / 341), std::uint8_t(row * 255 / 133),
                                   std::uint8_t((row + col) % 256), std::uint8_t(255 - col / 2)});
        }
    }
    return picture;
}

class PngFile {
public:
    explicit PngFile(const Picture &picture)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "image_benchmark.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_dir = pattern;
        m_path = m_dir + "/picture.png";
        const cv::Mat image(picture.rows, picture.cols, CV_8UC(picture.channels),
                            const_cast<std::uint8_t *>(picture.pixels.data()));
        if (!cv::imwrite(m_path, image))
            throw std::runtime_error("cannot write " + m_path);
    }
    ~PngFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    const std::string &path() const { return m_path; }

private:
    std::string m_dir;
    std::string m_path;
};

void BM_ConvertManyKeys(benchmark::State &state)
{
    const Picture picture = manyKeysPicture(int(state.range(0)));
    for (auto _ : state) {
        auto bytes = convertPicture(picture, [](int row) { benchmark::DoNotOptimize(row); });
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetLabel(std::to_string(state.range(0)) + " channels, random pixels");
}
BENCHMARK(BM_ConvertManyKeys)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

void decodeAndConvert(benchmark::State &state, const Picture &picture, const char *label)
{
    const PngFile file(picture);
    state.counters["file_bytes"] = double(std::filesystem::file_size(file.path()));
    for (auto _ : state) {
        GeneratedImage result = generateTransferImage(file.path());
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(result.bytes.data());
    }
    state.SetLabel(label);
}

void BM_DecodeAndConvertNoise(benchmark::State &state)
{
    decodeAndConvert(state, manyKeysPicture(4), "4 channels, random pixels (worst case for zlib)");
}
BENCHMARK(BM_DecodeAndConvertNoise)->Unit(benchmark::kMicrosecond);

void BM_DecodeAndConvertGradient(benchmark::State &state)
{
    decodeAndConvert(state, gradientPicture(), "4 channels, gradient");
}
BENCHMARK(BM_DecodeAndConvertGradient)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
