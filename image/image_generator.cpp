#include "image_generator.h"

#include "image_messages.h"
#include "png_decoder.h"
#include "protocol.h"

#include <exception>

namespace {

GeneratedImage refused(const char *message, bool wrongSize = false)
{
    GeneratedImage result;
    result.error = message;
    result.wrongSize = wrongSize;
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
            return refused(messages::kFileUnreadableMessage);
        case DecodedPng::Status::NotPng:
            return refused(messages::kNotPngMessage);
        case DecodedPng::Status::Corrupt:
            return refused(messages::kCorruptPngMessage);
        case DecodedPng::Status::WrongSize:
            return refused(messages::kWrongSizeMessage, true);
        case DecodedPng::Status::Unsupported:
            return refused(messages::kUnsupportedFormatMessage);
        case DecodedPng::Status::Ok:
            break;
        }

        GeneratedImage result;
        result.bytes = convertPicture(decoded.picture, onRow);
        result.ok = result.bytes.size() == protocol::kTransferImageBytes;
        if (!result.ok) {
            result.bytes.clear();
            result.error = messages::kUnsupportedFormatMessage;
        }
        return result;
    } catch (const std::exception &) {
        // Out of memory or a filesystem error: the file is not usable.
        return refused(messages::kFileUnreadableMessage);
    } catch (...) {
        return refused(messages::kFileUnreadableMessage);
    }
}
