#pragma once
// What the tests of the confined child share: the seeds, the refusals they
// look for and small makers of input.

#include "fit.h"
#include "rgb_image.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <array>
#include <string>

inline const char kDoesNotFit[] = "que não cabem nos seus";
inline const char kIncomplete[] = "o arquivo termina antes dos pixels";
inline const char kOverBudget[] = "a imagem exige mais tempo ou memória do que o permitido";

// A seed of the fuzz target, made by tools/make-fuzz-corpus.py.
inline QString seed(const char *name)
{
    return QStringLiteral(PREPARE_READER_CORPUS "/") + QString::fromUtf8(name);
}

inline std::array<int, 3> at(const RgbImage &picture, int x, int y)
{
    const std::uint8_t *p = picture.at(x, y);
    return {p[0], p[1], p[2]};
}

inline FitRequest coverOnBlack()
{
    FitRequest request;
    request.mode = FitMode::Cover;
    request.background = Qt::black;
    return request;
}

inline void writeFile(const std::string &path, const QByteArray &bytes)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray pngOf(QColor colour, QSize size = QSize(342, 134))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}
