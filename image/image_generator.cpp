#include "image_generator.h"

#include "image_messages.h"
#include "png_header.h"
#include "protocol.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <exception>

namespace {

GeneratedImage refused(const char *message, bool wrongSize = false)
{
    GeneratedImage result;
    result.error = message;
    result.wrongSize = wrongSize;
    return result;
}

// cv::imread returns an empty matrix for files it can't decode and throws for
// some (a header over its pixel limit); both end here as an empty matrix.
cv::Mat decode(const std::string &path)
{
    try {
        return cv::imread(path, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception &) {
    } catch (const std::exception &) {
    }
    return {};
}

} // namespace

GeneratedImage generateTransferImage(const std::string &path, const RowProgress &onRow)
{
    try {
        // The header is checked before decoding: a file of a few kilobytes can
        // claim 30000 x 30000 pixels, and the decoder would try to fill them.
        const PngHeader header = readPngHeader(path);
        switch (header.status) {
        case PngHeader::Status::Unreadable:
            return refused(messages::kFileUnreadableMessage);
        case PngHeader::Status::NotPng:
            return refused(messages::kNotPngMessage);
        case PngHeader::Status::Corrupt:
            return refused(messages::kCorruptPngMessage);
        case PngHeader::Status::Ok:
            break;
        }
        if (header.width != std::uint32_t(protocol::kImageWidth) ||
            header.height != std::uint32_t(protocol::kImageHeight))
            return refused(messages::kWrongSizeMessage, true);

        const cv::Mat image = decode(path);
        if (image.empty())
            return refused(messages::kCorruptPngMessage);
        if (image.depth() != CV_8U || (image.channels() != 3 && image.channels() != 4))
            return refused(messages::kUnsupportedFormatMessage);
        if (image.rows != protocol::kImageHeight || image.cols != protocol::kImageWidth)
            return refused(messages::kWrongSizeMessage, true);

        Picture picture;
        picture.rows = image.rows;
        picture.cols = image.cols;
        picture.channels = image.channels();
        const std::size_t rowBytes = std::size_t(image.cols) * std::size_t(image.channels());
        picture.pixels.resize(rowBytes * std::size_t(image.rows));
        for (int row = 0; row < image.rows; ++row) {
            const std::uint8_t *src = image.ptr<std::uint8_t>(row);
            std::copy(src, src + rowBytes, picture.pixels.begin() + std::ptrdiff_t(rowBytes) * row);
        }

        GeneratedImage result;
        result.bytes = convertPicture(picture, onRow);
        result.ok = result.bytes.size() == protocol::kTransferImageBytes;
        if (!result.ok) {
            result.bytes.clear();
            result.error = messages::kUnsupportedFormatMessage;
        }
        return result;
    } catch (const std::exception &) {
        // Out of memory or a filesystem error: the file is not usable.
        return refused(messages::kFileUnreadableMessage);
    } catch (...) {
        return refused(messages::kFileUnreadableMessage);
    }
}
