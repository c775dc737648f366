#pragma once

#include "fit.h"
#include "refusal.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

// The largest picture that is decoded, whatever its format claims; checked on
// the header before any pixel is decoded, and on the decoded picture, since a
// header can understate it.
constexpr qint64 kMaxSourcePixels = 100'000'000;
// Every format but JPEG (which is decoded at a reduced scale inside its DCT)
// and PNG that is not interlaced (read row by row) is decoded whole, four
// bytes a pixel, before the fit: a PNG of 100 megapixels took 3 s of CPU and
// 420 MiB, one of 40 megapixels takes about 1.3 s and 190 MiB
// (tools/bench-prepare-hostile.sh). Larger ones are refused from their header.
constexpr qint64 kMaxWholeDecodePixels = 40'000'000;
// The longest side read, in any format (JPEG's own limit): a TIFF of 1 x
// 100,000,000 costs its decoder a call a row.
constexpr qint64 kMaxSourceSide = 65'535;
// What the decoder may allocate for one picture of kMaxSourcePixels, in MiB;
// a lower pixel limit lowers it in proportion.
constexpr int kDecodeAllocationLimitMiB = 512;

// Why a picture of format (as Qt names it) and size is not decoded: too many
// pixels, or a side too long, for that format; empty when it may be. One
// that is not decoded whole (a PNG read row by row, png_stream.h) has only
// the pixel and side limits.
Refusal sizeRefusal(const QByteArray &format, QSize size, qint64 maxPixels = kMaxSourcePixels,
                    bool decodedWhole = true);

struct SourcePicture {
    QImage image;   // upright (EXIF orientation applied); null on failure
    QSize fullSize; // upright, before any reduction in the decoder
    Refusal error;  // about the file, when image is null
};

// Decodes the picture at path with whichever of Qt's image plugins reads it.
// A JPEG far larger than the frame is decoded at a reduced scale (inside its
// DCT, exact), never below twice what the fit needs (for crop, when given, in
// full-size pixels); other readers' scaled paths lose colours (Qt's PNG
// reader drops a palette) and are not used. One whose header claims more than
// maxPixels is refused undecoded, and one that the reader complains about
// while decoding is refused even if it hands back a picture: a short read
// gives a picture padded with nothing. SVG is not read here (fitted_source.h
// reads it with its own checks).
SourcePicture readSourcePicture(const QString &path, QSize frame, FitMode mode,
                                qint64 maxPixels = kMaxSourcePixels,
                                std::optional<QRectF> crop = std::nullopt);

// The same for a picture's bytes; formatHint is the file name's suffix, which
// is how formats without a signature (TGA) are found. error names no
// file.
SourcePicture readSourceBytes(const QByteArray &bytes, const QByteArray &formatHint, QSize frame,
                              FitMode mode, qint64 maxPixels = kMaxSourcePixels,
                              std::optional<QRectF> crop = std::nullopt);
