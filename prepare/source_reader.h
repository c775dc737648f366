#pragma once

#include "fit.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

// The largest picture that is decoded, whatever its format claims; checked on
// the header before any pixel is decoded, and on the decoded picture, since a
// header can understate it.
constexpr qint64 kMaxSourcePixels = 100'000'000;
// What the decoder may allocate for one picture of kMaxSourcePixels, in MiB;
// a lower pixel limit lowers it in proportion.
constexpr int kDecodeAllocationLimitMiB = 512;

struct SourcePicture {
    QImage image;   // upright (EXIF orientation applied); null on failure
    QSize fullSize; // upright, before any reduction in the decoder
    QString error; // "FILE: what is wrong", in Portuguese as displayctl speaks, when image is null
};

// Decodes the picture at path with whichever of Qt's image plugins reads it.
// A picture far larger than the frame is decoded at a reduced scale where the
// format can do that cheaply (JPEG), never below twice what the fit needs.
// (for crop, when given, in full-size pixels). One whose header claims more
// than maxPixels is refused undecoded. SVG is not read here (fitted_source.h
// reads it with its own checks).
SourcePicture readSourcePicture(const QString &path, QSize frame, FitMode mode,
                                qint64 maxPixels = kMaxSourcePixels,
                                std::optional<QRectF> crop = std::nullopt);
