#pragma once

#include "protocol.h"

#include <QSize>

// Around the device's screen a grey bezel and, next to the picture, a black
// line: whatever colour the picture's own borders have (the black bars of
// "Ajustar"), one of the two stands out and shows where the screen ends.
constexpr int kBezel = 8;
constexpr int kEdgeLine = 1;
constexpr int kSurround = kBezel + kEdgeLine;

// The enlarged screen at 2x, whole: what the window asks room for.
constexpr QSize kZoomedScreen(2 * protocol::kImageWidth + 2 * kSurround,
                              2 * protocol::kImageHeight + 2 * kSurround);
