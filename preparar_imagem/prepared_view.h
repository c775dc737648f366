#pragma once

#include "fit.h"
#include "indexed_image.h"
#include "quality.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// What the operator chose in the window: the fit, the frame kept in cover
// (in the picture's own pixels), the colour behind contain's borders and
// under transparency, and whether colours are dithered.
struct PrepareSettings {
    FitMode mode = FitMode::Auto; // until the first result says which the picture suits
    std::optional<QRectF> frame;  // cover's window; none lets the picture's content place it
    QColor background = Qt::black;
    bool dither = true;

    bool operator==(const PrepareSettings &) const = default;
};

// The request prepare's library takes for settings: the frame is a crop
// only in cover, where it is exactly what is kept.
FitRequest fitRequestFor(const PrepareSettings &settings);

// One result for the window: a quick one, from the preview picture and the
// last palette, or the refined one, from the file itself as prepare makes it.
struct PreparedView {
    bool refined = false;
    QString error;      // empty on success
    FitPlan plan;       // the window in the picture's own pixels
    IndexedImage image; // what "Salvar" writes (refined only)
    QImage deviceView;  // the device's screen for image, 342 x 134
    bool passedThrough = false;
    Difference difference; // of image against the fitted picture (refined only)
};

// The device's screen for a prepared picture: the picture as "Carregar
// Imagem" decodes a paletted PNG (three channels), through the device's own
// conversion and rendered from the palette and the indices, as the file
// dialog's pane and the emulator show it. Null when the picture is empty.
QImage deviceViewOf(const IndexedImage &picture);

// A picture's pixels as a QImage of format RGB32.
QImage toQImage(const RgbImage &picture);
