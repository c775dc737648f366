#pragma once

#include "protocol.h"

#include <cstdint>
#include <string>
#include <vector>

// What the device shows for a transfer image: each pixel takes the blue,
// green, red and alpha bytes of its palette entry. rows * cols * 4 bytes,
// blue first; empty when the transfer image is shorter than 1024 + rows * cols.
std::vector<std::uint8_t> renderTransferImage(const std::vector<std::uint8_t> &transfer,
                                              int rows = protocol::kImageHeight,
                                              int cols = protocol::kImageWidth);

// What the device's screen shows of a 342 x 134 transfer image: one
// 0xFFRRGGBB value per pixel (the layout of Qt's QRgb), row by row. The
// device has no use for the palette's alpha byte, so every pixel is opaque.
// Empty when the transfer image is short.
std::vector<std::uint32_t> renderDeviceView(const std::vector<std::uint8_t> &transfer);

// The rendered 342 x 134 picture as the bytes of a 4-channel PNG file; empty
// when transfer is no transfer image or the encoder failed.
std::vector<std::uint8_t> renderedPng(const std::vector<std::uint8_t> &transfer);

enum class RenderedPngWrite {
    Written,
    NotATransferImage, // not the transfer image's size
    NotWritten,        // the encoder or the file failed
};

// Writes the rendered 342 x 134 picture as a 4-channel PNG file, whatever the
// extension of path.
RenderedPngWrite writeRenderedPng(const std::vector<std::uint8_t> &transfer,
                                  const std::string &path);
