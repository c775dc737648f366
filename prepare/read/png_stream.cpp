#include "png_stream.h"

#include "colour.h"
#include "row_resample.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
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
#ifdef PNG_IGNORE_ADLER32
        // The image data are checked by each IDAT chunk's CRC; the zlib
        // stream's own Adler-32 over the inflated bytes (a tenth of the time
        // for a large picture) would only say it again.
        png_set_option(m_png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    }
    ~PngRows()
    {
        png_destroy_read_struct(&m_png, &m_info, nullptr);
    }
    PngRows(const PngRows &) = delete;
    PngRows &operator=(const PngRows &) = delete;

    // The header read and the transforms set: then size is the picture's.
    bool start()
    {
        if (!readHeader())
            return false;
        if (m_rowBytes != std::size_t(m_width) * sizeof(QRgb)) {
            note("rows of an unexpected size");
            return false;
        }
        return true;
    }
    QSize size() const
    {
        return QSize(int(m_width), int(m_height));
    }
    // The next row, width pixels.
    bool next(QRgb *out)
    {
        return readRow(reinterpret_cast<png_bytep>(out));
    }
    // The chunks after the last row, to the end of the file.
    bool finish()
    {
        return readEnd();
    }
    // What libpng said went wrong.
    const std::string &complaint() const
    {
        return m_complaint;
    }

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
        if (png_get_interlace_type(m_png, m_info) != PNG_INTERLACE_NONE) {
            note("interlaced");
            return false;
        }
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
        // Laid out as QRgb, 0xAARRGGBB in the machine's byte order.
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            png_set_bgr(m_png);
            png_set_filler(m_png, 0xff, PNG_FILLER_AFTER);
        } else {
            png_set_filler(m_png, 0xff, PNG_FILLER_BEFORE);
            png_set_swap_alpha(m_png);
        }
        png_read_update_info(m_png, m_info);
        m_rowBytes = png_get_rowbytes(m_png, m_info);
        return true;
    }
    bool readRow(png_bytep out)
    {
        if (setjmp(png_jmpbuf(m_png)) != 0)
            return false;
        png_read_row(m_png, out, nullptr);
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

// What is kept of the rows for the windows not yet placed, all together at
// most: beyond it the rows are read a second time instead. With the input's
// 256 MiB it leaves room in the budget's 600 MiB.
constexpr std::size_t kMaxKeptBytes = std::size_t(160) << 20;

// One way the plan may fit the picture, with one resampling, fed as the rows
// pass. Its window is known before any pixel is, or it is a cover window
// that the content places along one axis, known only after the last row:
// - along the height: each row is narrowed to the frame's width (the
//   columns are known) and kept, and added down once the window is known,
//   which is the whole picture's arithmetic, step for step;
// - along the width: each row is added down first into full-width rows (the
//   rows are known), which are narrowed once the window is known. The sums
//   are the same but taken in another order, so a byte may differ by one.
class WindowFit {
public:
    enum class Moves { No, Down, Across };

    // What it keeps comes out of keepable, bytes left to keep.
    WindowFit(QSize size, const FitPlan &plan, Moves moves, QSize frame, QColor background,
              Resample resample, std::size_t *keepable)
        : m_size(size), m_plan(plan), m_moves(moves), m_frame(frame), m_background(background),
          m_resample(resample),
          m_fit(std::in_place, size, plan.window, plan.target, frame, background, resample)
    {
        const std::size_t narrowFloats = std::size_t(plan.target.width()) * 3;
        if (moves == Moves::Down) {
            const std::size_t bytes = std::size_t(size.height()) * narrowFloats * sizeof(float);
            if (m_fit->copies() || bytes > *keepable) {
                m_secondPass = true;
                return;
            }
            *keepable -= bytes;
            // Every row is written before it is read: left as it comes.
            m_kept.reset(new float[std::size_t(size.height()) * narrowFloats]);
        } else if (moves == Moves::Across) {
            const std::size_t wideFloats = std::size_t(size.width()) * 3;
            const std::size_t bytes =
                std::size_t(plan.target.height()) * wideFloats * sizeof(float);
            if (m_fit->copies() || bytes > *keepable) {
                m_secondPass = true;
                return;
            }
            *keepable -= bytes;
            m_rows = RowResampler::spans(resample, plan.window.y(), plan.window.height(),
                                         plan.target.height(), size.height());
            m_sums.assign(std::size_t(plan.target.height()) * wideFloats, 0.0f);
            m_line.resize(wideFloats);
        }
    }

    // Whether it fits what the plan says; a moving window along its axis.
    bool fits(const FitPlan &plan, Resample resample) const
    {
        if (plan.mode != m_plan.mode || resample != m_resample || plan.target != m_plan.target)
            return false;
        switch (m_moves) {
        case Moves::No:
            return plan.window == m_plan.window;
        case Moves::Down:
            return plan.window.x() == m_plan.window.x() &&
                   plan.window.width() == m_plan.window.width();
        case Moves::Across:
            return plan.window.y() == m_plan.window.y() &&
                   plan.window.height() == m_plan.window.height();
        }
        return false;
    }
    // Whether it kept nothing (too much to keep, or a window copied as it
    // is), and the rows are read again for it.
    bool secondPass() const { return m_secondPass; }

    void addRow(int y, const QRgb *line)
    {
        if (m_secondPass)
            return;
        switch (m_moves) {
        case Moves::No:
            m_fit->addRow(y, line);
            return;
        case Moves::Down:
            if (const float *narrowed = m_fit->narrowRow(line)) {
                const std::size_t n = std::size_t(m_plan.target.width()) * 3;
                std::copy(narrowed, narrowed + n, m_kept.get() + std::size_t(y) * n);
            }
            return;
        case Moves::Across:
            addDown(y, line);
            return;
        }
    }

    // The frame, for the plan made once every row has passed.
    RgbImage result(const FitPlan &plan)
    {
        switch (m_moves) {
        case Moves::No:
            return m_fit->result();
        case Moves::Down: {
            RowResampler down(m_size, plan.window, plan.target, m_frame, m_background, m_resample);
            if (down.copies())
                return {};
            const std::size_t n = std::size_t(plan.target.width()) * 3;
            for (int y = down.firstRow(); y <= down.lastRow(); ++y)
                down.addNarrowed(y, m_kept.get() + std::size_t(y) * n);
            return down.result();
        }
        case Moves::Across:
            return across(plan);
        }
        return {};
    }

private:
    void addDown(int y, const QRgb *line)
    {
        const bool linear = m_resample == Resample::Linear;
        const std::size_t wide = m_line.size();
        bool composed = false;
        for (std::size_t o = 0; o < m_rows.size(); ++o) {
            const RowResampler::Span &span = m_rows[o];
            if (y < span.first || y > span.last())
                continue;
            if (!composed) {
                RowResampler::composeRow(line, 0, m_size.width() - 1, m_background, linear,
                                         m_line.data());
                composed = true;
            }
            const float w = span.weights[std::size_t(y - span.first)];
            float *sum = m_sums.data() + o * wide;
            for (std::size_t i = 0; i < wide; ++i)
                sum[i] += w * m_line[i];
        }
    }

    RgbImage across(const FitPlan &plan) const
    {
        RgbImage out(m_frame.width(), m_frame.height());
        for (std::size_t i = 0; i < out.pixelCount(); ++i) {
            out.pixels[3 * i] = std::uint8_t(m_background.red());
            out.pixels[3 * i + 1] = std::uint8_t(m_background.green());
            out.pixels[3 * i + 2] = std::uint8_t(m_background.blue());
        }
        const QRect t = plan.target;
        const std::vector<RowResampler::Span> columns = RowResampler::spans(
            m_resample, plan.window.x(), plan.window.width(), t.width(), m_size.width());
        const std::size_t wide = m_line.size();
        for (int y = 0; y < t.height(); ++y) {
            const float *row = m_sums.data() + std::size_t(y) * wide;
            std::uint8_t *o = out.at(t.x(), t.y() + y);
            for (const RowResampler::Span &span : columns) {
                const float *src = row + std::size_t(span.first) * 3;
                float v[3] = {0, 0, 0};
                for (float w : span.weights) {
                    for (int k = 0; k < 3; ++k)
                        v[k] += w * src[k];
                    src += 3;
                }
                for (int k = 0; k < 3; ++k)
                    *o++ = m_resample == Resample::Linear
                               ? colour::toSrgb(v[k])
                               : std::uint8_t(std::clamp(std::lround(v[k]), 0L, 255L));
            }
        }
        return out;
    }

    QSize m_size;
    FitPlan m_plan;
    Moves m_moves;
    QSize m_frame;
    QColor m_background;
    Resample m_resample;
    std::optional<RowResampler> m_fit; // No; the columns of Down
    bool m_secondPass = false;
    std::unique_ptr<float[]> m_kept;        // Down: every row narrowed
    std::vector<RowResampler::Span> m_rows; // Across
    std::vector<float> m_sums, m_line;      // Across: the frame's rows, full width
};

// The fits the plan may choose before any pixel is seen: graphic or not
// decides contain or cover in auto, and content places a cover window.
std::vector<std::unique_ptr<WindowFit>> possibleFits(QSize size, QSize frame,
                                                     const FitRequest &request)
{
    std::vector<std::unique_ptr<WindowFit>> fits;
    std::size_t keepable = kMaxKeptBytes;
    std::vector<Resample> resamples{request.resample};
    if (request.resample != Resample::Stored)
        resamples.push_back(Resample::Stored);
    for (const bool graphic : {false, true}) {
        PictureTraits traits;
        traits.dominantShare = graphic ? 1 : 0;
        const FitPlan plan = planFit(QSizeF(size), traits, frame, request);
        using Moves = WindowFit::Moves;
        Moves moves = Moves::No;
        if (plan.mode == FitMode::Cover && request.gravity == Gravity::Content)
            moves = plan.cutHeight > 0  ? Moves::Down
                    : plan.cutWidth > 0 ? Moves::Across
                                        : Moves::No;
        for (const Resample resample : resamples) {
            const bool known = std::any_of(fits.begin(), fits.end(), [&](const auto &fit) {
                return fit->fits(plan, resample);
            });
            if (!known)
                fits.push_back(std::make_unique<WindowFit>(
                    size, plan, moves, frame, request.background, resample, &keepable));
        }
    }
    return fits;
}

} // namespace

bool isSequentialPng(QByteArrayView file)
{
    // The signature, then IHDR's length, type and fields (ISO/IEC 15948, 11.2.2):
    // width, height, and the interlace method in its 13th byte. A picture
    // without pixels is the whole decode's to refuse, in its words.
    const auto nonZero = [&file](int at) {
        return file[at] != 0 || file[at + 1] != 0 || file[at + 2] != 0 || file[at + 3] != 0;
    };
    return file.size() >= 33 && std::memcmp(file.data(), kSignature, 8) == 0 &&
           std::memcmp(file.data() + 12, "IHDR", 4) == 0 && nonZero(16) && nonZero(20) &&
           file[28] == 0;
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

    // Every row once, for what the plan looks at, for the fits it may choose
    // and for the file's faults.
    PlanSamples samples(size, request);
    std::vector<std::unique_ptr<WindowFit>> fits = possibleFits(size, frame, request);
    std::vector<QRgb> row(std::size_t(size.width()));
    for (int y = 0; y < size.height(); ++y) {
        if (!first.next(row.data()))
            return failed(notDecoded(first));
        samples.takeRow(y, row.data());
        for (const auto &fit : fits)
            fit->addRow(y, row.data());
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
    const auto follow = [&](Resample resample, RgbImage *out) {
        for (const auto &fit : fits)
            if (fit->fits(plan, resample) && !fit->secondPass()) {
                *out = fit->result(plan);
                return !out->pixels.empty();
            }
        return false;
    };
    const bool fitted = follow(plan.resample, &result.fitted);
    const bool independent = follow(Resample::Stored, &result.independent);
    if (fitted && independent)
        return result;

    // Then, for a window none of them could follow, the rows the fit draws
    // on, and no further.
    fits.clear();
    std::optional<RowResampler> second, reference;
    if (!fitted)
        second.emplace(size, plan.window, plan.target, frame, request.background, plan.resample);
    if (!independent)
        reference.emplace(size, plan.window, plan.target, frame, request.background,
                          Resample::Stored);
    const int last =
        std::max(second ? second->lastRow() : -1, reference ? reference->lastRow() : -1);
    PngRows again(bytes);
    if (!again.start())
        return failed(notDecoded(again));
    for (int y = 0; y <= last; ++y) {
        if (!again.next(row.data()))
            return failed(notDecoded(again));
        if (second)
            second->addRow(y, row.data());
        if (reference)
            reference->addRow(y, row.data());
    }
    if (second)
        result.fitted = second->result();
    if (reference)
        result.independent = reference->result();
    return result;
}
