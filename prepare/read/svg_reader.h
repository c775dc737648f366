#pragma once

#include "refusal.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>

class QSvgRenderer;

// SVG, read with Qt SVG after a pass of our own over the XML that keeps the
// renderer to the file's own content and to bounded work.
constexpr qint64 kMaxSvgBytes = 8 * 1024 * 1024;
// Elements in the file, and elements drawn once every <use> is expanded.
constexpr int kMaxSvgElements = 100'000;
constexpr qint64 kMaxSvgDrawnElements = 200'000;
constexpr int kMaxSvgDepth = 200;

struct SvgDocument {
    QByteArray content; // what the renderer is given: the file less any outside reference
    QSizeF size;        // the picture's size in its own units (its "source pixels")
    std::shared_ptr<QSvgRenderer> renderer; // loaded from content
    Refusal error;                          // why it is refused; empty when it is not
};

// Whether the bytes at the start of a file look like XML or SVG text.
bool looksLikeSvg(const QByteArray &head);

// Checks the SVG in bytes and drops what would make the renderer read
// anything else: DTDs (entities), <image> and other references that are not
// "data:" or "#fragment", style sheets that import, xml-stylesheet
// instructions. Refuses files too large, too deep, or whose <use> elements
// multiply beyond kMaxSvgDrawnElements, and malformed XML.
SvgDocument parseSvg(const QByteArray &bytes);

// The picture drawn with antialiasing on a transparent canvas of canvas
// pixels, the source rectangle window (in the picture's units) landing on
// target.
QImage renderSvg(const SvgDocument &document, const QRectF &window, const QRect &target,
                 QSize canvas);
