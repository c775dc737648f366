// The conversion on its own, with decoding from a PNG file, and the
// refusal of broken files. Goals on the project's machine: conversion
// <= 1 ms, decode + conversion <= 2 ms, a broken file refused in < 10 ms,
// a file with a gigabyte of compressed data after its rows done in < 20 ms;
// and the file dialog's pane.
// See docs/performance.md.
#include "conversion.h"
#include "image_facts.h"
#include "image_generator.h"
#include "png_fixture.h"
#include "render.h"
#include "temp_dir.h"

#include <benchmark/benchmark.h>

#include <png.h>
#include <sys/stat.h>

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

// A picture compressed as an ordinary encoder would (libpng's defaults).
class PngFile {
public:
    explicit PngFile(const Picture &picture) : m_path(m_dir.file("picture.png"))
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(picture.cols);
        image.height = png_uint_32(picture.rows);
        image.format = picture.channels == 4 ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
        const bool written = png_image_write_to_file(&image, m_path.c_str(), 0,
                                                     picture.pixels.data(), 0, nullptr) != 0;
        png_image_free(&image);
        if (!written)
            throw std::runtime_error("cannot write " + m_path);
    }
    const std::string &path() const { return m_path; }

private:
    TempDir m_dir;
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
            state.SkipWithError("refused");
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

// A file that must be refused, and how long the refusal takes.
void refuse(benchmark::State &state, const std::string &path)
{
    for (auto _ : state) {
        GeneratedImage result = generateTransferImage(path);
        if (result.ok) {
            state.SkipWithError("accepted");
            break;
        }
        benchmark::DoNotOptimize(result.refusal);
    }
}

void BM_RefuseTruncated(benchmark::State &state)
{
    TempDir dir;
    const std::string path = dir.file("truncated.png");
    auto bytes = png_fixture::encodePicture(manyKeysPicture(4));
    bytes.resize(bytes.size() / 2);
    png_fixture::writeFile(path, bytes);
    refuse(state, path);
}
BENCHMARK(BM_RefuseTruncated)->Unit(benchmark::kMicrosecond);

void BM_RefuseBadCrc(benchmark::State &state)
{
    TempDir dir;
    const std::string path = dir.file("bad_crc.png");
    auto bytes = png_fixture::encodePicture(manyKeysPicture(4));
    bytes[bytes.size() - 13] ^= 1; // the last byte of the IDAT chunk's CRC
    png_fixture::writeFile(path, bytes);
    refuse(state, path);
}
BENCHMARK(BM_RefuseBadCrc)->Unit(benchmark::kMicrosecond);

// 342 x 134 stripes, then a gigabyte of zeros in the same compressed stream:
// a file of about 1 MB that inflates to 1 GiB past the last row.
void BM_TrailingGigabyteOfZeros(benchmark::State &state)
{
    TempDir dir;
    const std::string path = dir.file("zeros.png");
    png_fixture::PngRecipe recipe;
    recipe.width = 342;
    recipe.height = 134;
    recipe.samples.resize(std::size_t(342) * 134 * 3, 0x80);
    png_fixture::writeWithTrailingZeros(path, recipe, std::uint64_t(1) << 30);
    state.counters["file_bytes"] = double(std::filesystem::file_size(path));
    for (auto _ : state) {
        GeneratedImage result = generateTransferImage(path);
        benchmark::DoNotOptimize(result.bytes.data());
    }
}
BENCHMARK(BM_TrailingGigabyteOfZeros)->Unit(benchmark::kMillisecond);

// What the file dialog's pane does for a highlighted file: its facts and,
// for a picture "Carregar Imagem" takes, the view on the device. Goals: a
// 342 x 134 PNG within 30 ms of CPU time, any other file within 10 ms.
enum class PaneFile {
    ManyColours,
    Gradient,
    Jpeg12Megapixels,
    Truncated,
    HugeHeader,
    Folder,
    Fifo
};

void BM_PaneFacts(benchmark::State &state, PaneFile kind)
{
    TempDir dir;
    std::string path = dir.file("file");
    switch (kind) {
    case PaneFile::ManyColours:
        png_fixture::writeFile(path, png_fixture::encodePicture(manyKeysPicture(4)));
        break;
    case PaneFile::Gradient:
        png_fixture::writeFile(path, png_fixture::encodePicture(gradientPicture()));
        break;
    case PaneFile::Jpeg12Megapixels:
        // Start of image, a JFIF marker, then a baseline frame of 4000 x 3000.
        png_fixture::writeFile(path, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                                      0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,
                                      0xFF, 0xC0, 0x00, 0x11, 0x08, 0x0B, 0xB8, 0x0F, 0xA0, 0x03,
                                      0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01});
        break;
    case PaneFile::Truncated: {
        auto bytes = png_fixture::encodePicture(manyKeysPicture(4));
        bytes.resize(bytes.size() / 2);
        png_fixture::writeFile(path, bytes);
        break;
    }
    case PaneFile::HugeHeader:
        png_fixture::writeFile(path, png_fixture::headerOnly(30000, 30000));
        break;
    case PaneFile::Folder:
        path = dir.file("folder");
        std::filesystem::create_directory(path);
        break;
    case PaneFile::Fifo:
        if (mkfifo(path.c_str(), 0600) != 0) {
            state.SkipWithError("no FIFO");
            return;
        }
        break;
    }
    for (auto _ : state) {
        const ImageFacts facts = readImageFacts(path);
        const std::vector<std::uint32_t> view = renderDeviceView(facts.transfer);
        benchmark::DoNotOptimize(view.data());
    }
}
BENCHMARK_CAPTURE(BM_PaneFacts, png_342x134_random_colours, PaneFile::ManyColours)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaneFacts, png_342x134_gradient, PaneFile::Gradient)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaneFacts, jpeg_4000x3000_header, PaneFile::Jpeg12Megapixels)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaneFacts, png_truncated, PaneFile::Truncated)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaneFacts, png_header_30000x30000, PaneFile::HugeHeader)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaneFacts, folder, PaneFile::Folder)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaneFacts, fifo, PaneFile::Fifo)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
