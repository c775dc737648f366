#pragma once

#include "fitted_source.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>

// A PNG that is not interlaced, read one row at a time and fitted as its
// rows pass, so that memory holds rows and the frame, never the picture: a
// PNG of 100 megapixels would be 400 MB of pixels. It is read twice: once
// for the pixels the plan looks at (and to the end, so that a file broken
// anywhere is refused as a whole decode would refuse it), then for the rows
// the fit draws on. The pixels are the ones Qt's PNG reader gives (palette,
// grey and tRNS expanded, 16-bit samples rounded to 8 bits, stored values
// without gamma or colour profile), and the fit is the whole picture's,
// byte for byte.

// Whether file is a PNG that fitPngByRows reads: its signature and a header
// that says it is not interlaced (Adam7 puts each row's pixels in all seven
// passes, so an interlaced picture is only ever whole).
bool isSequentialPng(QByteArrayView file);

// The PNG in bytes fitted to frame as request says; error names no file.
FittedSource fitPngByRows(const QByteArray &bytes, QSize frame, const FitRequest &request,
                          qint64 maxPixels = kMaxSourcePixels);
