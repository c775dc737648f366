#pragma once

#include "rgb_image.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

enum class FitMode {
    Cover,   // fills the frame, the centre kept and the rest cropped
    Contain, // the whole picture, on the background around it
    Stretch, // the whole picture in the whole frame, proportions changed
};

// Where the picture lands in the frame and which part of it is used, both in
// pixels that may be fractional: the source rectangle is scaled onto target.
struct FitGeometry {
    double sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    QRect target;
};

FitGeometry fitGeometry(QSize source, QSize frame, FitMode mode);

// The picture fitted to frame: transparency composed over background, then
// each frame pixel the average of the exact source area that it covers, in
// linear light. A source of the frame's size in any mode is copied unchanged
// (after the composition).
RgbImage fitPicture(const QImage &source, QSize frame, FitMode mode, QColor background);
