#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

// What the device's screen shows of a transfer image (renderDeviceView) as a
// 342 x 134 picture for Qt to draw; null when the transfer image is short.
QImage deviceQImage(const std::vector<std::uint8_t> &transfer);
