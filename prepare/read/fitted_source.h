#pragma once

#include "fit.h"
#include "source_reader.h"

#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <QString>

// A file read and fitted to the frame: the one step that touches the
// untrusted file, from path to pixels.
struct FittedSource {
    Refusal error;           // when the file can't be used; empty on success
    bool usageError = false; // the error is in the request (a --crop outside the picture)
    FitPlan plan;            // its window in the picture's own units, as crop is given
    QSizeF sourceSize;       // the whole picture upright in those units (an SVG's own size)
    RgbImage fitted;         // with the plan's resampling
    RgbImage independent;    // the same window averaged in stored values, as a reference no choice
                             // here can flatter
    bool vector = false;     // drawn from SVG at the frame's size
};

// Any picture Qt's image plugins read, or SVG, fitted to frame as request
// says. In this process: untrusted files go through readAndFitIsolated
// (sandbox.h), which runs fitSourceBytes in a confined child.
FittedSource readFitted(const QString &path, QSize frame, const FitRequest &request,
                        qint64 maxPixels = kMaxSourcePixels);

// The same for a picture's bytes; formatHint is the file name's suffix. error
// names no file. A PNG that is not interlaced is read row by row
// (png_stream.h), any other picture decoded whole.
FittedSource fitSourceBytes(const QByteArray &bytes, const QByteArray &formatHint, QSize frame,
                            const FitRequest &request, qint64 maxPixels = kMaxSourcePixels);

// The picture (not SVG) decoded whole by Qt's image plugins, then fitted.
FittedSource fitWholePicture(const QByteArray &bytes, const QByteArray &formatHint, QSize frame,
                             const FitRequest &request, qint64 maxPixels = kMaxSourcePixels);
