/*
 * Previews a picture on the device by swapping red and blue, sending it through convertPicture and
 * renderTransferImage, and swapping back.
 */
#include "device_view.h"

#include "conversion.h"
#include "picture.h"
#include "render.h"

RgbImage deviceView(const RgbImage &picture)
{
    // The window decodes an RGB or paletted PNG without transparency as three
    // channels, blue first.
    Picture bgr;
    bgr.rows = picture.height;
    bgr.cols = picture.width;
    bgr.channels = 3;
    bgr.pixels.resize(picture.pixels.size());
    for (std::size_t i = 0; i < picture.pixelCount(); ++i) {
        bgr.pixels[3 * i] = picture.pixels[3 * i + 2];
        bgr.pixels[3 * i + 1] = picture.pixels[3 * i + 1];
        bgr.pixels[3 * i + 2] = picture.pixels[3 * i];
    }
    const std::vector<std::uint8_t> shown =
        renderTransferImage(convertPicture(bgr), picture.height, picture.width);
    RgbImage out(picture.width, picture.height);
    // The rendering must hold four bytes a pixel, of which the fourth is ignored below; a result
    // of another length gives an empty picture.
    if (shown.size() != picture.pixelCount() * 4)
        return RgbImage();
    for (std::size_t i = 0; i < picture.pixelCount(); ++i) {
        out.pixels[3 * i] = shown[4 * i + 2];
        out.pixels[3 * i + 1] = shown[4 * i + 1];
        out.pixels[3 * i + 2] = shown[4 * i];
    }
    return out;
}
