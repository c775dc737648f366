#pragma once

#include "refusal.h"

#include <QByteArrayView>
#include <QSize>

// Cheap checks on a picture file's bytes before any decoder sees them: what
// its header claims must fit in the bytes that follow, and a JPEG may not ask
// for many more passes over its pixels than encoders ever write. Each is a
// walk over headers and markers, no pixel is decoded.

// Progressive JPEGs from encoders have about ten scans; each scan is a pass
// over every block of the picture, so scans times pixels is the decoder's
// work.
constexpr int kMaxJpegScans = 64;
// Scans times megapixels: 50 megapixels of an encoder's progressive file
// (10 to 12 scans) fit, a few hundred scans over a large picture do not.
constexpr qint64 kMaxJpegScanMegapixels = 800;

// An interlaced 16-bit PNG is decoded whole into 8 bytes a pixel; at most
// this many, 24 megapixels (one of 30 took 1.8 s of CPU). One that is not
// interlaced is read row by row and has no such limit.
constexpr qint64 kMax16BitPngBytes = qint64(192) << 20;

// A BMP's run-length coded pixels may leave parts of the picture unpainted
// (skipped by an end of line or a delta), but at most this share: runs that
// paint less than a 64th of the picture are not a picture of that size.
constexpr qint64 kMinRlePaintedShare = 64;

// The number of scans (SOS markers, ITU-T T.81, B.2.3) of a JPEG, or -1 when
// the bytes are not a JPEG's marker structure up to its first scan.
int jpegScanCount(QByteArrayView file);

// The size a picture's header declares, for the formats whose size costs
// memory or time beyond their bytes; invalid when not one of them.
struct DeclaredPicture {
    const char *format = nullptr; // "jpeg", "png", "gif", "bmp", "webp", "tiff", "xbm"
    QSize size;
};
DeclaredPicture declaredPicture(QByteArrayView file);

// Why the bytes can't be the picture they claim to be; empty when nothing is
// wrong that a cheap look can see. pngByRows: a PNG that is not interlaced
// will be read row by row (png_stream.h), not decoded whole.
Refusal sourceCheckFailure(QByteArrayView file, bool pngByRows = false);
