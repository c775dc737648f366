/*
 * Turns a paletted picture into a QImage, encodes that in memory and passes the bytes to the file
 * writer only if there are any, so a failed encoding leaves the path untouched.
 */
#include "png_output.h"

#include "save_file.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

QImage toQImage(const IndexedImage &picture)
{
    QImage image(picture.width, picture.height, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (const Rgb8 &c : picture.palette)
        table.append(qRgb(c[0], c[1], c[2]));
    image.setColorTable(table);
    // Copied row by row because QImage pads each line to a multiple of four bytes: 342 indices
    // occupy 344.
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.indices.data() + std::size_t(y) * picture.width, picture.width,
                    image.scanLine(y));
    return image;
}

QByteArray indexedPng(const IndexedImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(toQImage(picture)))
        return {};
    return bytes;
}

PngWritten writeIndexedPng(const IndexedImage &picture, const QString &path)
{
    const QByteArray png = indexedPng(picture);
    if (png.isEmpty())
        return {false, 0};
    return {true, saveFileWhole(QFile::encodeName(path).toStdString(),
                                std::vector<std::uint8_t>(png.begin(), png.end()))};
}
