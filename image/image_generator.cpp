/*
 * Turns a PNG file into transfer bytes by way of decodePng and convertPicture, and maps each
 * failure to an ImageRefusal. Exceptions from either step become refusals too, so a caller needs
 * to look only at ok and then at bytes or refusal.
 */
#include "image_generator.h"

#include "png_decoder.h"
#include "protocol.h"

#include <exception>

namespace {

// ok stays false and bytes stays empty, as the defaults have them.
GeneratedImage refused(ImageRefusal why)
{
    GeneratedImage result;
    result.refusal = why;
    return result;
}

} // namespace

GeneratedImage generateTransferImage(const std::string &path, const RowProgress &onRow)
{
    try {
        const DecodedPng decoded = decodePng(path, std::uint32_t(protocol::kImageWidth),
                                             std::uint32_t(protocol::kImageHeight));
        switch (decoded.status) {
        case DecodedPng::Status::Unreadable:
            return refused(ImageRefusal::Unreadable);
        case DecodedPng::Status::NotPng:
            return refused(ImageRefusal::NotPng);
        case DecodedPng::Status::Corrupt:
            return refused(ImageRefusal::CorruptPng);
        case DecodedPng::Status::WrongSize:
            return refused(ImageRefusal::WrongSize);
        case DecodedPng::Status::Unsupported:
            return refused(ImageRefusal::UnsupportedFormat);
        case DecodedPng::Status::Ok:
            break;
        }

        GeneratedImage result;
        result.bytes = convertPicture(decoded.picture, onRow);
        // Only the exact transfer size counts as success; bytes of another length are dropped, so
        // that bytes is empty whenever ok is false.
        result.ok = result.bytes.size() == protocol::kTransferImageBytes;
        if (!result.ok) {
            result.bytes.clear();
            result.refusal = ImageRefusal::UnsupportedFormat;
        }
        return result;
    } catch (const std::exception &) {
        // Out of memory or a filesystem error: the file is not usable.
        return refused(ImageRefusal::Unreadable);
    } catch (...) {
        return refused(ImageRefusal::Unreadable);
    }
}
