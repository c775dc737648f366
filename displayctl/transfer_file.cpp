/*
 * Loads what is to be uploaded, or an error text that begins with the path. The content decides,
 * not the file name: a PNG signature leads to the converter, the exact transfer size is taken
 * unchanged, and the rest ends in refuse(). Callers must test ok before they use bytes.
 */
#include "transfer_file.h"

#include "displayctl_texts.h"
#include "file_access.h"
#include "image_generator.h"
#include "output.h"
#include "png_signature.h"
#include "protocol.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

TransferFile refuse(const std::string &path, const std::string &why)
{
    TransferFile result;
    result.error = path + ": " + why;
    return result;
}

} // namespace

int readableFileError(const std::string &path)
{
    FileKind kind = FileKind::Other;
    const int error = openedFileKind(path, &kind);
    // An open error comes first. A folder can open without one, so it is turned into EISDIR here;
    // other kinds that opened give 0.
    return error != 0 ? error : kind == FileKind::Folder ? EISDIR : 0;
}

TransferFile loadTransferFile(const std::string &path)
{
    // Without blocking, so that a FIFO is refused instead of waited on.
    int error = 0;
    FileKind kind = FileKind::Other;
    std::unique_ptr<std::FILE, FileCloser> file(openRegularFile(path, &error, &kind));
    if (!file) {
        // No file and no error means that the path was turned down for its kind, so kind supplies
        // the reason.
        if (error != 0)
            return refuse(path, systemReason(error));
        return refuse(path, kind == FileKind::Folder ? systemReason(EISDIR)
                                                     : i18n::tr(texts::kNotARegularFile));
    }
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> chunk{};
    // One byte past the transfer image's size is enough to know it isn't one.
    while (bytes.size() <= protocol::kTransferImageBytes) {
        // A short read is the end of the file or an error, which ferror tells apart after the
        // loop. The limit is tested between chunks, so bytes may pass it by up to a chunk.
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
        if (got < chunk.size())
            break;
    }
    if (std::ferror(file.get()))
        return refuse(path, systemReason(errno));
    const bool png = protocol::isPngSignature(bytes.data(), bytes.size());
    if (png) {
        // The converter gets the path, not the bytes read here; those only served to find the
        // signature, so a PNG may be larger than the transfer image.
        GeneratedImage image = generateTransferImage(path);
        if (!image.ok)
            return refuse(path, windowText(image.error));
        TransferFile result;
        result.ok = true;
        result.bytes = std::move(image.bytes);
        return result;
    }
    if (bytes.size() != protocol::kTransferImageBytes) {
        // Reading stopped early on a larger file, so its real size is unknown and only "more than"
        // can be said.
        const std::string size =
            bytes.size() > protocol::kTransferImageBytes
                ? i18n::format(i18n::tr(texts::kMoreThan), protocol::kTransferImageBytes)
                : std::to_string(bytes.size());
        return refuse(path, i18n::format(i18n::tr(texts::kNeitherPngNorTransfer),
                                         protocol::kTransferImageBytes, size.c_str()));
    }
    TransferFile result;
    result.ok = true;
    result.bytes = std::move(bytes);
    return result;
}
