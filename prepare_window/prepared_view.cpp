/*
 * Turns the settings into a fit request, and an indexed picture into the image the device would
 * show. For the latter the picture goes through convertPicture() and renderDeviceView(), so the
 * preview includes what that conversion does to the colours.
 */
#include "prepared_view.h"

#include "conversion.h"
#include "picture.h"
#include "protocol.h"
#include "render.h"

#include <algorithm>

FitRequest fitRequestFor(const PrepareSettings &settings)
{
    FitRequest request;
    request.mode = settings.mode;
    request.background = settings.background;
    // A frame can stay in the settings under another mode; it must not crop there.
    if (settings.mode == FitMode::Cover)
        request.crop = settings.frame;
    return request;
}

// Null when the size or the index count is wrong, or the rendering is empty.
QImage deviceViewOf(const IndexedImage &picture)
{
    if (picture.width != protocol::kImageWidth || picture.height != protocol::kImageHeight ||
        picture.indices.size() != std::size_t(picture.width) * std::size_t(picture.height))
        return {};
    const RgbImage rgb = picture.toRgb();
    Picture bgr;
    bgr.rows = rgb.height;
    bgr.cols = rgb.width;
    bgr.channels = 3;
    bgr.pixels.resize(rgb.pixels.size());
    // Swaps RGB to BGR: for pixel 1, red moves from byte 3 to byte 5.
    for (std::size_t i = 0; i < rgb.pixelCount(); ++i) {
        bgr.pixels[3 * i] = rgb.pixels[3 * i + 2];
        bgr.pixels[3 * i + 1] = rgb.pixels[3 * i + 1];
        bgr.pixels[3 * i + 2] = rgb.pixels[3 * i];
    }
    const std::vector<std::uint32_t> view = renderDeviceView(convertPicture(bgr));
    if (view.empty())
        return {};
    QImage image(protocol::kImageWidth, protocol::kImageHeight, QImage::Format_RGB32);
    // Row 1 starts at element 342 of the view.
    for (int row = 0; row < protocol::kImageHeight; ++row)
        std::copy_n(view.begin() + std::ptrdiff_t(row) * protocol::kImageWidth,
                    protocol::kImageWidth, reinterpret_cast<QRgb *>(image.scanLine(row)));
    return image;
}
