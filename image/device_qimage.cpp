/*
 * Copies the rendered view into a QImage that owns its pixels, so the view can go on return.
 */
#include "device_qimage.h"

#include "protocol.h"
#include "render.h"

#include <algorithm>

QImage deviceQImage(const std::vector<std::uint8_t> &transfer)
{
    const std::vector<std::uint32_t> view = renderDeviceView(transfer);
    if (view.empty())
        return {};
    QImage image(protocol::kImageWidth, protocol::kImageHeight, QImage::Format_RGB32);
    // With rows of 342 pixels, row 2 starts at 684 in view.
    for (int row = 0; row < protocol::kImageHeight; ++row)
        std::copy_n(view.begin() + std::ptrdiff_t(row) * protocol::kImageWidth,
                    protocol::kImageWidth, reinterpret_cast<QRgb *>(image.scanLine(row)));
    return image;
}
