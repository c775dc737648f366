#include "image/render.h"

#include "image/messages.h"
#include "image/save_file.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <exception>

std::vector<std::uint8_t> renderTransferImage(const std::vector<std::uint8_t> &transfer, int rows,
                                              int cols)
{
    if (rows < 0 || cols < 0)
        return {};
    const std::size_t pixelCount = std::size_t(rows) * std::size_t(cols);
    if (transfer.size() < protocol::kPaletteBytes + pixelCount)
        return {};
    std::vector<std::uint8_t> pixels(pixelCount * 4);
    const std::uint8_t *indices = transfer.data() + protocol::kPaletteBytes;
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const std::uint8_t *entry = transfer.data() + 4 * std::size_t(indices[i]);
        std::copy(entry, entry + 4, pixels.begin() + std::ptrdiff_t(4 * i));
    }
    return pixels;
}

bool writeRenderedPng(const std::vector<std::uint8_t> &transfer, const std::string &path,
                      std::string *error)
{
    const auto fail = [error](const char *message) {
        if (error != nullptr)
            *error = message;
        return false;
    };
    if (transfer.size() != protocol::kTransferImageBytes)
        return fail(messages::kBadTransferImageMessage);
    std::vector<std::uint8_t> pixels = renderTransferImage(transfer);
    // Encoded in memory so that the file is a PNG whatever the path's extension.
    std::vector<std::uint8_t> png;
    try {
        const cv::Mat image(protocol::kImageHeight, protocol::kImageWidth, CV_8UC4, pixels.data());
        if (!cv::imencode(".png", image, png))
            return fail(messages::kCannotWritePngMessage);
    } catch (const cv::Exception &) {
        return fail(messages::kCannotWritePngMessage);
    } catch (const std::exception &) {
        return fail(messages::kCannotWritePngMessage);
    }
    if (!saveFileWhole(path, png))
        return fail(messages::kCannotWritePngMessage);
    return true;
}
