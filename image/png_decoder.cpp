#include "png_decoder.h"

#include "file_access.h"
#include "png_chunks.h"
#include "png_header.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Status = DecodedPng::Status;

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors by calling this, which must not return; the
// longjmp lands in the setjmp of readLayout or readRows.
[[noreturn]] void onPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warnings (a bad CRC on an ancillary chunk, extra data) are not the
// operator's concern, and the program prints nothing.
void onPngWarning(png_structp, png_const_charp) {}

// Where libpng reads from. Once the last row is out, libpng goes on to
// inflate whatever compressed data is left in the stream (a megabyte can
// hold a gigabyte of zeros); the first read it asks for then is refused, and
// the decode ends there with every row in place.
struct Source {
    std::FILE *file = nullptr;
    std::uint32_t height = 0;
    bool interlaced = false;
    bool rowsStarted = false;
    bool stoppedAfterLastRow = false;
};

void readSource(png_structp png, png_bytep data, std::size_t length)
{
    auto *source = static_cast<Source *>(png_get_io_ptr(png));
    // libpng moves to pass 7 after the last Adam7 pass, and to row height
    // after the last row of a plain picture.
    const bool rowsDone = source->rowsStarted &&
                          (source->interlaced ? png_get_current_pass_number(png) >= 7
                                              : png_get_current_row_number(png) >= source->height);
    if (rowsDone) {
        source->stoppedAfterLastRow = true;
        png_error(png, "stopped after the last row");
    }
    if (std::fread(data, 1, length, source->file) != length)
        png_error(png, "read error");
}

// Owns libpng's read and info structures.
class PngReadStruct {
public:
    PngReadStruct()
        : m_png(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning))
    {
        if (m_png != nullptr)
            m_info = png_create_info_struct(m_png);
    }
    ~PngReadStruct() { png_destroy_read_struct(&m_png, &m_info, nullptr); }
    PngReadStruct(const PngReadStruct &) = delete;
    PngReadStruct &operator=(const PngReadStruct &) = delete;

    png_structp png() const { return m_png; }
    png_infop info() const { return m_info; }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

// What libpng will give for each row once the transforms are set.
struct Layout {
    bool supported = false; // 8-bit colour, paletted, or grey with alpha
    bool interlaced = false;
    int passes = 1;
    int channels = 0;
    std::size_t rowBytes = 0;
};

// The two functions below hold the setjmp that libpng's errors come back
// to, so their frames keep only plain values: a longjmp would skip the
// destructors of anything else.
bool readLayout(png_structp png, png_infop info, Layout *layout)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_read_info(png, info);
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    layout->supported = bitDepth <= 8 && colourType != PNG_COLOR_TYPE_GRAY;
    if (layout->supported) {
        // Paletted and low-depth samples to 8 bits, a tRNS chunk to an alpha
        // channel; grey with alpha to four channels; blue first. Values stay as
        // stored: no gamma, ICC, sBIT or background handling is asked for.
        png_set_expand(png);
        if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        png_set_bgr(png);
    }
    layout->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    layout->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    layout->channels = png_get_channels(png, info);
    layout->rowBytes = png_get_rowbytes(png, info);
    return true;
}

// Reads every row of every pass into rows (interlaced passes land in place).
// The end of the data stream and the chunks after it are not read (see
// Source): false with source->stoppedAfterLastRow is a whole picture.
bool readRows(png_structp png, png_bytepp rows, std::uint32_t height, int passes)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows, nullptr, height);
    return true;
}

DecodedPng result(Status status)
{
    DecodedPng decoded;
    decoded.status = status;
    return decoded;
}

} // namespace

DecodedPng decodePng(const std::string &path, std::uint32_t width, std::uint32_t height)
{
    // Opened once: the header check, the chunk walk and the decode all read
    // this one stream, so the file can't change between them. Without
    // blocking, so that a FIFO is refused instead of waited on.
    int error = 0;
    FileKind kind = FileKind::Other;
    const File file(openRegularFile(path, &error, &kind));
    if (!file)
        return result(Status::Unreadable);

    const PngHeader header = readPngHeader(file.get());
    switch (header.status) {
    case PngHeader::Status::Unreadable:
        return result(Status::Unreadable);
    case PngHeader::Status::NotPng:
        return result(Status::NotPng);
    case PngHeader::Status::Corrupt:
        return result(Status::Corrupt);
    case PngHeader::Status::Ok:
        break;
    }
    // A file of a few bytes can claim 30000 x 30000 pixels: nothing is
    // allocated for a picture of another size.
    if (header.width != width || header.height != height)
        return result(Status::WrongSize);

    switch (checkPngChunks(file.get())) {
    case PngChunks::Unreadable:
        return result(Status::Unreadable);
    case PngChunks::Broken:
        return result(Status::Corrupt);
    case PngChunks::Whole:
        break;
    }

    const PngReadStruct read;
    if (read.png() == nullptr || read.info() == nullptr)
        throw std::bad_alloc();
    png_set_user_limits(read.png(), width, height);
    png_set_chunk_malloc_max(read.png(), kPngChunkMax);
    // Only IHDR, PLTE, tRNS, IDAT and IEND are read; every other chunk
    // (text, ICC profiles, gamma) is skipped without being stored or inflated.
    png_set_keep_unknown_chunks(read.png(), PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (std::fseek(file.get(), 0, SEEK_SET) != 0)
        return result(Status::Unreadable);
    Source source;
    source.file = file.get();
    source.height = height;
    png_set_read_fn(read.png(), &source, readSource);

    Layout layout;
    if (!readLayout(read.png(), read.info(), &layout))
        return result(Status::Corrupt);
    source.interlaced = layout.interlaced;
    source.rowsStarted = true;

    DecodedPng decoded;
    Picture &picture = decoded.picture;
    const bool fits = layout.supported && (layout.channels == 3 || layout.channels == 4) &&
                      layout.rowBytes == std::size_t(width) * std::size_t(layout.channels);
    std::vector<png_bytep> rows(height);
    if (fits) {
        picture.rows = int(height);
        picture.cols = int(width);
        picture.channels = layout.channels;
        picture.pixels.resize(layout.rowBytes * height);
        for (std::uint32_t row = 0; row < height; ++row)
            rows[row] = picture.pixels.data() + layout.rowBytes * row;
    } else {
        // Still decoded, one row over the other, so that a corrupt file of an
        // unsupported kind gets the corrupt-file message.
        picture.pixels.resize(layout.rowBytes);
        for (auto &row : rows)
            row = picture.pixels.data();
    }
    if (!readRows(read.png(), rows.data(), height, layout.passes) && !source.stoppedAfterLastRow)
        return result(Status::Corrupt);
    if (!fits)
        return result(Status::Unsupported);
    decoded.status = Status::Ok;
    return decoded;
}
