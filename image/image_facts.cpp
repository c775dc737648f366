/*
 * Judges a file in stages of rising cost and stops at the first that settles the answer: what the
 * path names, up to 512 leading bytes, the PNG header, then a full decode. An early return carries
 * the facts filled so far, with kind still at its default, Unreadable, when the file could not be
 * examined, opened or read. Only a PNG of the screen's size reaches decodePng; one that decodes
 * goes to countColours for its statistics and to convertPicture for its transfer bytes.
 */
#include "image_facts.h"

#include "conversion.h"
#include "file_access.h"
#include "png_decoder.h"
#include "png_signature.h"
#include "protocol.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace {

using Kind = ImageFacts::Kind;

// Most significant byte first: 00 00 01 56 gives 1 * 256 + 86 = 342.
std::uint32_t bigEndian32(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

// Formats known by their first bytes; the preparation reads them all.
std::string formatOf(const std::uint8_t *head, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(head), size);
    const auto starts = [&](std::string_view prefix) {
        // substr stops at the end of the text, so a head shorter than the prefix compares unequal.
        return text.substr(0, prefix.size()) == prefix;
    };
    if (starts("\xFF\xD8\xFF"))
        return "JPEG";
    if (starts("GIF87a") || starts("GIF89a"))
        return "GIF";
    if (starts("BM"))
        return "BMP";
    // The size test must come first: substr throws when its start, 8, lies past the end.
    if (starts("RIFF") && size >= 12 && text.substr(8, 4) == "WEBP")
        return "WebP";
    // The explicit length keeps the zero byte; without it the prefix would end at "MM" and match
    // far more files.
    if (starts("II*") || starts(std::string_view("MM\0*", 4)))
        return "TIFF";
    // An SVG may start with a byte-order mark, an XML declaration or comments.
    if (text.find("<svg") != std::string_view::npos)
        return "SVG";
    return {};
}

void countColours(const Picture &picture, ImageFacts &facts)
{
    std::unordered_set<std::uint32_t> colours;
    // One counter for each key, holding how many distinct colours fall on it; colourKey must stay
    // below kColourKeys.
    std::vector<int> coloursOfKey(protocol::kColourKeys, 0);
    const std::size_t channels = std::size_t(picture.channels);
    // channels must not be zero, or the loop would never advance; an Ok decode gives 3 or 4.
    for (std::size_t at = 0; at + channels <= picture.pixels.size(); at += channels) {
        const std::uint8_t *p = picture.pixels.data() + at;
        const std::uint8_t a = channels == 4 ? p[3] : 0;
        const bool added = colours
                               .insert(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                       std::uint32_t(p[2]) << 16 | std::uint32_t(a) << 24)
                               .second;
        // Only a colour's first pixel counts, so repeated pixels don't make a key look shared.
        if (added)
            ++coloursOfKey[std::size_t(protocol::colourKey(p[0], p[1], p[2], a))];
        facts.alpha = facts.alpha || (channels == 4 && a != 255);
    }
    facts.colours = int(colours.size());
    // Counts of 1, 3 and 2 give 3 keys and 5 shared colours: the lone colour shares its key with
    // none.
    for (const int count : coloursOfKey) {
        facts.keys += count > 0 ? 1 : 0;
        facts.sharedColours += count > 1 ? count : 0;
    }
}

} // namespace

ImageFacts readImageFacts(const std::string &path)
{
    ImageFacts facts;
    FileKind kind = FileKind::Other;
    if (fileKindAt(path, &kind) != 0)
        return facts;
    if (kind != FileKind::Regular) {
        facts.kind = Kind::NotAFile;
        return facts;
    }
    int error = 0;
    std::FILE *file = openRegularFile(path, &error, &kind);
    if (file == nullptr)
        return facts;
    std::array<std::uint8_t, 512> head{};
    const std::size_t size = std::fread(head.data(), 1, head.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return facts;

    if (!protocol::isPngSignature(head.data(), size)) {
        facts.format = formatOf(head.data(), size);
        facts.kind = facts.format.empty() ? Kind::NotAPicture : Kind::OtherFormat;
        return facts;
    }
    facts.format = "PNG";
    // The PNG standard (ISO/IEC 15948), 11.2.2: IHDR first, width then height.
    if (size < 24 || std::memcmp(head.data() + 12, "IHDR", 4) != 0) {
        facts.kind = Kind::Corrupt;
        return facts;
    }
    // Signature, chunk length and chunk type take 8 + 4 + 4 bytes, so the width is at 16, and the
    // height at 20 ends within the 24 bytes checked.
    facts.width = bigEndian32(head.data() + 16);
    facts.height = bigEndian32(head.data() + 20);
    if (facts.width != std::uint32_t(protocol::kImageWidth) ||
        facts.height != std::uint32_t(protocol::kImageHeight)) {
        facts.kind = Kind::WrongSize;
        return facts;
    }

    // The path is opened again here, so the decoder repeats the signature and size checks on what
    // it finds.
    const DecodedPng decoded = decodePng(path, facts.width, facts.height);
    switch (decoded.status) {
    case DecodedPng::Status::Ok:
        break;
    case DecodedPng::Status::Unsupported:
        facts.kind = Kind::Unsupported;
        return facts;
    case DecodedPng::Status::Unreadable:
        facts.kind = Kind::Unreadable;
        return facts;
    case DecodedPng::Status::NotPng:
    case DecodedPng::Status::Corrupt:
    case DecodedPng::Status::WrongSize: // the file changed under us
        facts.kind = Kind::Corrupt;
        return facts;
    }
    facts.kind = Kind::Accepted;
    countColours(decoded.picture, facts);
    facts.transfer = convertPicture(decoded.picture);
    return facts;
}
