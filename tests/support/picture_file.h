#pragma once

#include "protocol.h"

#include <QRgb>

#include <functional>
#include <string>

// The colour of the pixel at (x, y).
using PixelColour = std::function<QRgb(int x, int y)>;

// Opaque gradients in many colours, like a photograph an operator would load.
QRgb gradientColour(int x, int y);

// Writes a picture as a real PNG file at path, for the program's own decoder
// to read, and returns the path; the test fails when it can't be written. A
// picture that is opaque everywhere is written without an alpha channel.
std::string writePicture(const std::string &path, int width = protocol::kImageWidth,
                         int height = protocol::kImageHeight,
                         const PixelColour &colour = gradientColour);
