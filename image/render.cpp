/*
 * Expands a transfer image, a palette of 4-byte entries followed by one index byte per pixel, into
 * pixels to show or save. renderTransferImage does the lookup; renderDeviceView repacks its result
 * as opaque colours, while renderedPng encodes it and writeRenderedPng passes the encoded bytes to
 * saveFileWhole.
 */
#include "render.h"

#include "save_file.h"

#include <png.h>

#include <algorithm>

std::vector<std::uint8_t> renderTransferImage(const std::vector<std::uint8_t> &transfer, int rows,
                                              int cols)
{
    // A negative count would turn into a huge one in the cast to size_t.
    if (rows < 0 || cols < 0)
        return {};
    const std::size_t pixelCount = std::size_t(rows) * std::size_t(cols);
    if (transfer.size() < protocol::kPaletteBytes + pixelCount)
        return {};
    std::vector<std::uint8_t> pixels(pixelCount * 4);
    const std::uint8_t *indices = transfer.data() + protocol::kPaletteBytes;
    for (std::size_t i = 0; i < pixelCount; ++i) {
        // Index 5 takes bytes 20 to 23. The largest, 255, takes 1020 to 1023, the end of the
        // palette, so no index needs a range check.
        const std::uint8_t *entry = transfer.data() + 4 * std::size_t(indices[i]);
        std::copy(entry, entry + 4, pixels.begin() + std::ptrdiff_t(4 * i));
    }
    return pixels;
}

std::vector<std::uint32_t> renderDeviceView(const std::vector<std::uint8_t> &transfer)
{
    const std::vector<std::uint8_t> bgra = renderTransferImage(transfer);
    std::vector<std::uint32_t> view(bgra.size() / 4);
    for (std::size_t i = 0; i < view.size(); ++i) {
        const std::uint8_t *pixel = bgra.data() + 4 * i;
        // Blue 10, green 20 and red 30 in hexadecimal become 0xFF302010.
        view[i] = 0xFF000000u | std::uint32_t(pixel[2]) << 16 | std::uint32_t(pixel[1]) << 8 |
                  std::uint32_t(pixel[0]);
    }
    return view;
}

std::vector<std::uint8_t> renderedPng(const std::vector<std::uint8_t> &transfer)
{
    if (transfer.size() != protocol::kTransferImageBytes)
        return {};
    const std::vector<std::uint8_t> pixels = renderTransferImage(transfer);
    // Encoded in memory (the size, then the bytes), so that a file is
    // written only with a whole PNG: libpng's own file writer truncates the
    // target first and removes it on failure.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = protocol::kImageWidth;
    image.height = protocol::kImageHeight;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    std::vector<std::uint8_t> png;
    // With no buffer given, this call only works out the size; the next one fills the buffer.
    bool encoded =
        png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) != 0;
    if (encoded) {
        png.resize(size);
        encoded =
            png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr) != 0;
        // The second call sets size to the bytes it wrote, so the vector is cut to match.
        png.resize(size);
    }
    png_image_free(&image);
    if (!encoded)
        return {};
    return png;
}

RenderedPngWrite writeRenderedPng(const std::vector<std::uint8_t> &transfer,
                                  const std::string &path)
{
    // Checked here too, because the empty result of renderedPng doesn't tell a wrong size from a
    // failed encoding.
    if (transfer.size() != protocol::kTransferImageBytes)
        return RenderedPngWrite::NotATransferImage;
    const std::vector<std::uint8_t> png = renderedPng(transfer);
    if (png.empty() || saveFileWhole(path, png) != 0)
        return RenderedPngWrite::NotWritten;
    return RenderedPngWrite::Written;
}
