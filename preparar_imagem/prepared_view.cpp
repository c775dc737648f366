/*
 * Maps the window's settings to a fit request and renders a prepared picture as the device's
 * screen, with toQImage as the last step of deviceViewOf.
 */
#include "prepared_view.h"

#include "device_view.h"
#include "protocol.h"

FitRequest fitRequestFor(const PrepareSettings &settings)
{
    FitRequest request;
    request.mode = settings.mode;
    request.background = settings.background;
    if (settings.mode == FitMode::Cover)
        request.crop = settings.frame;
    return request;
}

QImage deviceViewOf(const IndexedImage &picture)
{
    // indices must hold exactly one entry per pixel of a full-size picture; an empty or
    // half-filled one gives a null QImage before toRgb runs.
    if (picture.width != protocol::kImageWidth || picture.height != protocol::kImageHeight ||
        picture.indices.size() != std::size_t(picture.width) * std::size_t(picture.height))
        return {};
    const RgbImage shown = deviceView(picture.toRgb());
    if (shown.pixelCount() != picture.indices.size())
        return {};
    return toQImage(shown);
}

QImage toQImage(const RgbImage &picture)
{
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int row = 0; row < picture.height; ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int col = 0; col < picture.width; ++col) {
            const std::uint8_t *p = picture.at(col, row);
            // qRgb sets alpha to 255, as Format_RGB32 expects.
            line[col] = qRgb(p[0], p[1], p[2]);
        }
    }
    return image;
}
