/*
 * Compares the first bytes with fixed prefixes and returns the first format that fits, or None;
 * the rest of the data is not validated.
 */
#include "picture_signature.h"

#include "png_signature.h"

#include <string_view>

PictureSignature pictureSignature(const std::uint8_t *bytes, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(bytes), size);
    const auto starts = [&](std::string_view prefix) {
        return text.substr(0, prefix.size()) == prefix;
    };
    if (protocol::isPngSignature(bytes, size))
        return PictureSignature::Png;
    if (starts("\xFF\xD8\xFF"))
        return PictureSignature::Jpeg;
    if (starts("GIF87a") || starts("GIF89a"))
        return PictureSignature::Gif;
    if (starts("BM"))
        return PictureSignature::Bmp;
    // Bytes 4 to 7 hold a length that differs between files, so only the words on either side are
    // compared.
    if (starts("RIFF") && size >= 12 && text.substr(8, 4) == "WEBP")
        return PictureSignature::WebP;
    if (starts("II*"))
        return PictureSignature::TiffLittle;
    if (starts(std::string_view("MM\0*", 4)))
        return PictureSignature::TiffBig;
    return PictureSignature::None;
}
