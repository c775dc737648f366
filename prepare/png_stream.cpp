#include "png_stream.h"

#include "row_resample.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// libpng's reading of a PNG held in memory, row after row, into 32-bit ARGB.
class PngRows {
public:
    explicit PngRows(QByteArrayView bytes) : m_bytes(bytes)
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
        if (m_png == nullptr)
            throw std::bad_alloc();
        m_info = png_create_info_struct(m_png);
        if (m_info == nullptr) {
            png_destroy_read_struct(&m_png, nullptr, nullptr);
            throw std::bad_alloc();
        }
        png_set_read_fn(m_png, this, onRead);
        png_set_user_limits(m_png, kMaxSourceSide, kMaxSourceSide);
    }
    ~PngRows() { png_destroy_read_struct(&m_png, &m_info, nullptr); }
    PngRows(const PngRows &) = delete;
    PngRows &operator=(const PngRows &) = delete;

    // The header read and the transforms set: then size is the picture's.
    bool start()
    {
        if (!readHeader())
            return false;
        m_row.resize(std::size_t(m_width) * 4);
        return m_rowBytes == m_row.size();
    }
    QSize size() const { return QSize(int(m_width), int(m_height)); }
    // The next row, width pixels.
    bool next(QRgb *out)
    {
        if (!readRow())
            return false;
        const unsigned char *p = m_row.data();
        for (png_uint_32 x = 0; x < m_width; ++x, p += 4)
            out[x] = qRgba(p[0], p[1], p[2], p[3]);
        return true;
    }
    // The chunks after the last row, to the end of the file.
    bool finish() { return readEnd(); }
    // What libpng said went wrong.
    const std::string &complaint() const { return m_complaint; }

private:
    [[noreturn]] static void onError(png_structp png, png_const_charp message)
    {
        static_cast<PngRows *>(png_get_error_ptr(png))->note(message);
        png_longjmp(png, 1);
    }
    // A warning (a bad CRC on an ancillary chunk, data after the last row)
    // leaves every pixel in place, and Qt's reader takes such a file too.
    static void onWarning(png_structp, png_const_charp) {}
    static void onRead(png_structp png, png_bytep data, std::size_t length)
    {
        auto *self = static_cast<PngRows *>(png_get_io_ptr(png));
        if (std::size_t(self->m_bytes.size()) - self->m_at < length)
            png_error(png, "Read Error");
        std::memcpy(data, self->m_bytes.data() + self->m_at, length);
        self->m_at += length;
    }
    void note(png_const_charp message)
    {
        if (m_complaint.empty())
            m_complaint = std::string("libpng error: ") + (message ? message : "");
    }

    // The three below hold the setjmp that libpng's errors come back to, so
    // their frames keep only plain values: a longjmp skips destructors.
    bool readHeader()
    {
        if (setjmp(png_jmpbuf(m_png)) != 0)
            return false;
        png_read_info(m_png, m_info);
        m_width = png_get_image_width(m_png, m_info);
        m_height = png_get_image_height(m_png, m_info);
        const int type = png_get_color_type(m_png, m_info);
        const int depth = png_get_bit_depth(m_png, m_info);
        if (png_get_interlace_type(m_png, m_info) != PNG_INTERLACE_NONE)
            return false;
        // Everything to 8-bit red, green, blue and alpha; the stored values
        // as they are: no gamma, colour profile or sBIT is applied.
        if (type == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(m_png);
        if (type == PNG_COLOR_TYPE_GRAY && depth < 8)
            png_set_expand_gray_1_2_4_to_8(m_png);
        if (png_get_valid(m_png, m_info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(m_png);
        if (depth == 16)
            png_set_scale_16(m_png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(m_png);
        png_set_filler(m_png, 0xff, PNG_FILLER_AFTER);
        png_read_update_info(m_png, m_info);
        m_rowBytes = png_get_rowbytes(m_png, m_info);
        return true;
    }
    bool readRow()
    {
        if (setjmp(png_jmpbuf(m_png)) != 0)
            return false;
        png_read_row(m_png, m_row.data(), nullptr);
        return true;
    }
    bool readEnd()
    {
        if (setjmp(png_jmpbuf(m_png)) != 0)
            return false;
        png_read_end(m_png, nullptr);
        return true;
    }

    QByteArrayView m_bytes;
    std::size_t m_at = 0;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    png_uint_32 m_width = 0, m_height = 0;
    std::size_t m_rowBytes = 0;
    std::vector<unsigned char> m_row;
    std::string m_complaint;
};

FittedSource failed(Refusal why, bool usage = false)
{
    FittedSource result;
    result.error = std::move(why);
    result.usageError = usage;
    return result;
}

Refusal notDecoded(const PngRows &rows)
{
    return refusal(RefusalReason::NotDecoded, QString::fromStdString(rows.complaint()));
}

} // namespace

bool isSequentialPng(QByteArrayView file)
{
    // The signature, then IHDR's length, type and fields (ISO/IEC 15948, 11.2.2):
    // the interlace method is its 13th byte.
    return file.size() >= 33 && std::memcmp(file.data(), kSignature, 8) == 0 &&
           std::memcmp(file.data() + 12, "IHDR", 4) == 0 && file[28] == 0;
}

FittedSource fitPngByRows(const QByteArray &bytes, QSize frame, const FitRequest &request,
                          qint64 maxPixels)
{
    PngRows first(bytes);
    if (!first.start())
        return failed(notDecoded(first));
    const QSize size = first.size();
    if (size.isEmpty())
        return failed(refusal(RefusalReason::NoPixels));
    if (Refusal why = sizeRefusal("png", size, maxPixels, false); !why.isEmpty())
        return failed(std::move(why));

    // Every row once, for what the plan looks at and for the file's faults.
    PlanSamples samples(size, request);
    std::vector<QRgb> row(std::size_t(size.width()));
    for (int y = 0; y < size.height(); ++y) {
        if (!first.next(row.data()))
            return failed(notDecoded(first));
        samples.takeRow(y, row.data());
    }
    if (!first.finish())
        return failed(notDecoded(first));
    if (request.crop)
        if (Refusal wrong = checkCrop(*request.crop, QSizeF(size)); !wrong.isEmpty())
            return failed(std::move(wrong), true);

    FittedSource result;
    result.plan = samples.plan(frame);
    result.sourceSize = QSizeF(size);
    const FitPlan &plan = result.plan;
    RowResampler fitted(size, plan.window, plan.target, frame, request.background, plan.resample);
    // The reference is the fit itself when the fit averages stored values.
    std::optional<RowResampler> independent;
    if (plan.resample != Resample::Stored)
        independent.emplace(size, plan.window, plan.target, frame, request.background,
                            Resample::Stored);
    const int last = std::max(fitted.lastRow(), independent ? independent->lastRow() : -1);

    // Then the rows the fit draws on, and no further.
    PngRows second(bytes);
    if (!second.start())
        return failed(notDecoded(second));
    for (int y = 0; y <= last; ++y) {
        if (!second.next(row.data()))
            return failed(notDecoded(second));
        fitted.addRow(y, row.data());
        if (independent)
            independent->addRow(y, row.data());
    }
    result.fitted = fitted.result();
    result.independent = independent ? independent->result() : result.fitted;
    return result;
}
