#pragma once

#include "fit.h"
#include "indexed_image.h"
#include "quality.h"

#include <QColor>
#include <QString>

struct PrepareOptions {
    FitRequest fit; // its background is the device's panel, black, unless told
    bool dither = true;
};

// How strongly the error is diffused when dithering, in texture and in
// smooth gradients; chosen by measuring photos and a sky with a sun
// (docs/performance.md).
constexpr float kDitheringLevel = 0.2f;
constexpr float kSmoothDitheringLevel = 0.6f;

struct PreparedPicture {
    Refusal error;              // empty on success
    bool usageError = false;    // the error is in the options (a --crop outside the picture)
    FitPlan plan;               // how the picture was fitted
    RgbImage fitted;            // the input fitted to the frame, before colours are reduced
    IndexedImage image;         // at most 256 colours, each with its own device key
    bool passedThrough = false; // the fitted input already was such a picture
    Difference difference;      // of image against fitted
    // Of image against the same window of the source averaged in stored
    // values: a reference that no choice of the fit can flatter.
    Difference independent;
};

// At most 256 colours for a fitted picture such that no two share the
// device's key, so that the device shows the result exactly. A picture that
// already is one keeps its pixels.
// ditheringLevel is the strength of the error diffusion in texture, 0 for
// none; smoothLevel its strength in smooth gradients (remap).
IndexedImage reduceForDevice(const RgbImage &fitted, float ditheringLevel,
                             bool *passedThrough = nullptr,
                             float smoothLevel = kSmoothDitheringLevel);

// Reads the picture at path in a child process under budget (sandbox.h: the
// program's main must start with runDecodeChildIfAsked), fits it to the
// device's 342 x 134 and reduces it with reduceForDevice.
PreparedPicture preparePicture(const QString &path, const PrepareOptions &options);
