#include "png_output.h"

#include "save_file.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <cstring>

QImage toQImage(const IndexedImage &picture)
{
    QImage image(picture.width, picture.height, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (const Rgb8 &c : picture.palette)
        table.append(qRgb(c[0], c[1], c[2]));
    image.setColorTable(table);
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

bool writeIndexedPng(const IndexedImage &picture, const QString &path, QString *error)
{
    const QByteArray png = indexedPng(picture);
    if (png.isEmpty()) {
        *error = QStringLiteral("o PNG não pôde ser codificado");
        return false;
    }
    const int failure = saveFileWhole(QFile::encodeName(path).toStdString(),
                                      std::vector<std::uint8_t>(png.begin(), png.end()));
    if (failure != 0) {
        *error = QString::fromLocal8Bit(std::strerror(failure));
        return false;
    }
    return true;
}
