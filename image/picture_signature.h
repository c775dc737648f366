#pragma once

#include <cstddef>
#include <cstdint>

// The formats a file is known by from its first bytes, as each format's own
// standard opens its files: PNG (ISO/IEC 15948, 5.2), JPEG (ITU-T T.81, SOI
// and the next marker), GIF (87a and 89a), BMP, WebP (a RIFF container of form
// "WEBP") and TIFF (6.0, section 2, either byte order).
enum class PictureSignature { None, Png, Jpeg, Gif, Bmp, WebP, TiffLittle, TiffBig };

PictureSignature pictureSignature(const std::uint8_t *bytes, std::size_t size);
