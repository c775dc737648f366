#include "png_output.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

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

bool writeIndexedPng(const IndexedImage &picture, const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(toQImage(picture))) {
        *error = writer.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
