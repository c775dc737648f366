/*
 * Builds test pictures pixel by pixel from a colour function and saves them as PNG through QImage.
 */
#include "picture_file.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

QRgb gradientColour(int x, int y)
{
    // Blue has only four levels, 0, 60, 120 and 180: pixel (40, 100) gives red 24, green 44, blue
    // 0.
    return qRgb((x * 7) % 256, (y * 3) % 256, (x + y) % 4 * 60);
}

std::string writePicture(const std::string &path, int width, int height, const PixelColour &colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    bool opaque = true;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb c = colour(x, y);
            opaque = opaque && qAlpha(c) == 255;
            image.setPixel(x, y, c);
        }
    if (opaque)
        image = image.convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
    return path;
}
