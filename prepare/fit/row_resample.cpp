/*
 * Scales a window of a picture onto a target rectangle in two passes, across and then down,
 * holding one narrowed source row and the running sums of the output rows. The constructor works
 * out for each target column and row a Span of source pixels with weights that add up to 1. addRow
 * then narrows a source row by the column spans and adds it, weighted, to the output rows whose
 * spans contain it, and result rounds the sums to bytes. Rows must come in ascending order,
 * because finished output rows are not visited again. A window that needs no scaling skips the
 * spans and is blended straight into the frame.
 */
#include "row_resample.h"

#include "colour.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Span = RowResampler::Span;

// Divides the weights by their sum, so that a flat area keeps its value whatever the scale. The
// span must hold at least one weight, which both builders ensure by keeping last at or above
// first.
void normalise(Span &span)
{
    double total = 0;
    for (float w : span.weights)
        total += w;
    // A part that lies wholly outside the source overlaps nothing and sums to 0; it takes the
    // span's first pixel instead of dividing by zero.
    if (std::abs(total) < 1e-12) {
        span.weights.assign(span.weights.size(), 0.0f);
        span.weights.front() = 1.0f;
        return;
    }
    for (float &w : span.weights)
        w = float(w / total);
}

// Splits [start, start + length) of a source axis of sourceSize pixels into
// count equal parts, each weighted by the exact overlap with every pixel.
std::vector<Span> boxSpans(double start, double length, int count, int sourceSize)
{
    std::vector<Span> result(static_cast<std::size_t>(count));
    // For example, 5 source pixels onto 2 give a step of 2.5: the first part overlaps pixels 0, 1
    // and 2 by 1, 1 and 0.5, normalised to 0.4, 0.4 and 0.2, and the second starts with the other
    // half of pixel 2.
    const double step = length / count;
    for (int i = 0; i < count; ++i) {
        const double a = start + step * i;
        const double b = start + step * (i + 1);
        Span &span = result[std::size_t(i)];
        span.first = std::clamp(int(std::floor(a)), 0, sourceSize - 1);
        // The end b is exclusive, hence the minus 1: a part ending exactly at 5 stops at pixel 4.
        const int last = std::clamp(int(std::ceil(b)) - 1, span.first, sourceSize - 1);
        for (int j = span.first; j <= last; ++j) {
            const double overlap = std::min<double>(j + 1, b) - std::max<double>(j, a);
            span.weights.push_back(float(std::max(overlap, 0.0)));
        }
        normalise(span);
    }
    return result;
}

// Mitchell and Netravali, "Reconstruction filters in computer graphics"
// (SIGGRAPH 1988), with B = C = 1/3.
double mitchell(double x)
{
    // With these values the curve is 8/9 at 0, 1/18 at 1 and 0 from 2 on, and it dips below zero
    // between 1 and 2, so a weighted sum can leave the range of its inputs.
    constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
    x = std::abs(x);
    if (x < 1)
        return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) /
               6;
    if (x < 2)
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
                (8 * B + 24 * C)) /
               6;
    return 0;
}

// The cubic stretched over as many source pixels as a frame pixel covers
// when shrinking; the edge pixels repeat outside the source.
std::vector<Span> mitchellSpans(double start, double length, int count, int sourceSize)
{
    std::vector<Span> result(static_cast<std::size_t>(count));
    const double step = length / count;
    // Never below 1: when enlarging, the cubic still reaches two source pixels to each side
    // instead of shrinking to less than a pixel.
    const double scale = std::max(step, 1.0);
    for (int i = 0; i < count; ++i) {
        const double centre = start + step * (i + 0.5);
        // Pixel j has its centre at j + 0.5, hence the 0.5 taken off; rounding outwards adds at
        // most pixels whose weight is 0.
        const int lo = int(std::floor(centre - 2 * scale - 0.5));
        const int hi = int(std::ceil(centre + 2 * scale - 0.5));
        Span &span = result[std::size_t(i)];
        span.first = std::clamp(lo, 0, sourceSize - 1);
        const int last = std::clamp(hi, span.first, sourceSize - 1);
        span.weights.assign(std::size_t(last - span.first + 1), 0.0f);
        for (int j = lo; j <= hi; ++j) {
            // Weights that fall outside the source are added to the edge pixel. With start 0 and
            // step 1, the first centre is 0.5: pixel -1 has weight 1/18 and goes to pixel 0, which
            // ends with 8/9 + 1/18 = 17/18.
            const int k = std::clamp(j, span.first, last);
            span.weights[std::size_t(k - span.first)] +=
                float(mitchell((j + 0.5 - centre) / scale));
        }
        normalise(span);
    }
    return result;
}

// A stored value over the background, composed in sRGB values, as an image
// editor or a browser does.
inline float composed(int value, int alpha, float background)
{
    return (float(value) * alpha + background * float(255 - alpha)) / 255.0f;
}

} // namespace

std::vector<Span> RowResampler::spans(Resample resample, double start, double length, int count,
                                      int sourceSize)
{
    return resample == Resample::Mitchell ? mitchellSpans(start, length, count, sourceSize)
                                          : boxSpans(start, length, count, sourceSize);
}

void RowResampler::composeRow(const QRgb *line, int from, int to, QColor background, bool linear,
                              float *out)
{
    const float bg[3] = {float(background.red()), float(background.green()),
                         float(background.blue())};
    // colour::toLinear of each stored value, looked up without a call.
    static const std::array<float, 256> toLinear = [] {
        std::array<float, 256> table{};
        for (int v = 0; v < 256; ++v)
            table[std::size_t(v)] = colour::toLinear(std::uint8_t(v));
        return table;
    }();
    // x counts from the start of the whole row, while out starts at the pixel from.
    for (int x = from; x <= to; ++x, out += 3) {
        const QRgb p = line[x];
        const int alpha = qAlpha(p);
        const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
        if (alpha == 255) {
            for (int k = 0; k < 3; ++k)
                out[k] = linear ? toLinear[std::size_t(c[k])] : float(c[k]);
            continue;
        }
        // Composed first and made linear afterwards, so transparency looks the same in both modes.
        // The composed value is fractional, which is why the table of 256 entries cannot serve
        // here.
        for (int k = 0; k < 3; ++k) {
            const float s = composed(c[k], alpha, bg[k]);
            out[k] = linear ? colour::toLinear(s) : s;
        }
    }
}

RowResampler::RowResampler(QSize sourceSize, const QRectF &window, const QRect &target, QSize frame,
                           QColor background, Resample resample)
    : m_out(frame.width(), frame.height()), m_target(target), m_background(background),
      m_linear(resample == Resample::Linear)
{
    // The whole frame starts as background: it is what stays around the target, what addCopied
    // blends over, and the entire result when one of the checks below returns early.
    for (std::size_t i = 0; i < m_out.pixelCount(); ++i) {
        m_out.pixels[3 * i] = std::uint8_t(background.red());
        m_out.pixels[3 * i + 1] = std::uint8_t(background.green());
        m_out.pixels[3 * i + 2] = std::uint8_t(background.blue());
    }
    if (sourceSize.isEmpty() || frame.isEmpty() || target.isEmpty() || window.isEmpty())
        return;
    // Later writes into m_out are not clipped, so a target reaching outside the frame is refused
    // here, leaving no rows to read.
    if (target.intersected(QRect(QPoint(0, 0), frame)) != target)
        return;

    // Besides saving work, the copy keeps Mitchell from softening a picture that needs no scaling,
    // since its weights at whole-pixel distances are not just 1 and 0. The bounds matter because
    // addCopied indexes the source row without clamping.
    if (window.size() == QSizeF(target.size()) && window.x() == std::floor(window.x()) &&
        window.y() == std::floor(window.y()) && window.x() >= 0 && window.y() >= 0 &&
        window.right() <= sourceSize.width() && window.bottom() <= sourceSize.height()) {
        m_copy = true;
        m_copyOrigin = QPoint(int(window.x()), int(window.y()));
        m_firstRow = m_copyOrigin.y();
        m_lastRow = m_firstRow + target.height() - 1;
        return;
    }

    m_columns = spans(resample, window.x(), window.width(), target.width(), sourceSize.width());
    m_rows = spans(resample, window.y(), window.height(), target.height(), sourceSize.height());
    // The limits start inside out, so that the first span replaces them; they end as the smallest
    // range covering every span, which is all that is read of the source.
    m_firstColumn = sourceSize.width();
    m_lastColumn = 0;
    m_firstRow = sourceSize.height();
    m_lastRow = 0;
    for (const Span &s : m_columns) {
        m_firstColumn = std::min(m_firstColumn, s.first);
        m_lastColumn = std::max(m_lastColumn, s.last());
    }
    for (const Span &s : m_rows) {
        m_firstRow = std::min(m_firstRow, s.first);
        m_lastRow = std::max(m_lastRow, s.last());
    }
    // The sums take 3 floats for each target pixel, so memory grows with the target and not with
    // the height of the source.
    const std::size_t rowFloats = std::size_t(target.width()) * 3;
    m_line.resize(std::size_t(m_lastColumn - m_firstColumn + 1) * 3);
    m_narrow.resize(rowFloats);
    m_sums.assign(rowFloats * std::size_t(target.height()), 0.0f);
}

void RowResampler::addCopied(int y, const QRgb *line)
{
    const int x0 = m_copyOrigin.x();
    for (int x = 0; x < m_target.width(); ++x) {
        const QRgb p = line[x0 + x];
        const int a = qAlpha(p);
        std::uint8_t *o = m_out.at(m_target.x() + x, m_target.y() + y - m_copyOrigin.y());
        const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
        // Blends over the background already in the frame, so each row may pass only once. Adding
        // 127 rounds to nearest: 200 at alpha 128 over 0 gives 25727 / 255 = 100. Alpha 255 gives
        // the source value exactly and alpha 0 leaves the background.
        for (int k = 0; k < 3; ++k)
            o[k] = std::uint8_t((c[k] * a + o[k] * (255 - a) + 127) / 255);
    }
}

void RowResampler::addRow(int y, const QRgb *line)
{
    if (y < m_firstRow || y > m_lastRow)
        return;
    if (m_copy) {
        addCopied(y, line);
        return;
    }
    addNarrowed(y, narrowRow(line));
}

const float *RowResampler::narrowRow(const QRgb *line)
{
    // The null is accepted by addNarrowed, which then adds nothing.
    if (m_copy || m_columns.empty())
        return nullptr;
    // Across first: the row narrowed to the target's width.
    float *dst = m_narrow.data();
    if (!m_linear) {
        // Stored values taken straight from the pixels, as composeRow gives
        // them, without a row of floats between: the most common case, over
        // every pixel of a large picture.
        const float bg[3] = {float(m_background.red()), float(m_background.green()),
                             float(m_background.blue())};
        for (const Span &span : m_columns) {
            const QRgb *src = line + span.first;
            float r = 0, gr = 0, b = 0;
            for (float w : span.weights) {
                const QRgb p = *src++;
                const int alpha = qAlpha(p);
                if (alpha == 255) {
                    r += w * float(qRed(p));
                    gr += w * float(qGreen(p));
                    b += w * float(qBlue(p));
                } else {
                    r += w * composed(qRed(p), alpha, bg[0]);
                    gr += w * composed(qGreen(p), alpha, bg[1]);
                    b += w * composed(qBlue(p), alpha, bg[2]);
                }
            }
            *dst++ = r;
            *dst++ = gr;
            *dst++ = b;
        }
        return m_narrow.data();
    }
    // Neighbouring spans can share pixels, so the row is made linear once, before the weighting.
    // m_line starts at m_firstColumn, hence the offset taken off each span's start below.
    composeRow(line, m_firstColumn, m_lastColumn, m_background, m_linear, m_line.data());
    for (const Span &span : m_columns) {
        const float *src = m_line.data() + std::size_t(span.first - m_firstColumn) * 3;
        float r = 0, gr = 0, b = 0;
        for (float w : span.weights) {
            r += w * src[0];
            gr += w * src[1];
            b += w * src[2];
            src += 3;
        }
        *dst++ = r;
        *dst++ = gr;
        *dst++ = b;
    }
    return m_narrow.data();
}

void RowResampler::addNarrowed(int y, const float *narrowed)
{
    if (y < m_firstRow || y > m_lastRow || narrowed == nullptr || m_rows.empty())
        return;
    // Then down: into each output row that draws on it, in the order of its
    // weights, since the rows come top to bottom.
    const std::size_t rowFloats = m_narrow.size();
    const int rows = int(m_rows.size());
    // Both ends of the row spans only grow from one output row to the next, so rows that ended
    // above y can be passed for good. In the 5 onto 2 example, source row 2 still feeds output
    // rows 0 and 1, and row 3 moves m_openRow to 1.
    while (m_openRow < rows && m_rows[std::size_t(m_openRow)].last() < y)
        ++m_openRow;
    for (int o = m_openRow; o < rows && m_rows[std::size_t(o)].first <= y; ++o) {
        const Span &span = m_rows[std::size_t(o)];
        if (y > span.last())
            continue;
        const float w = span.weights[std::size_t(y - span.first)];
        float *sum = m_sums.data() + std::size_t(o) * rowFloats;
        for (std::size_t i = 0; i < rowFloats; ++i)
            sum[i] += w * narrowed[i];
    }
}

RgbImage RowResampler::result() const
{
    if (m_copy || m_rows.empty())
        return m_out;
    // Written into a copy, so the sums and m_out stay as they were and the call can be repeated.
    RgbImage out = m_out;
    const std::size_t rowFloats = m_narrow.size();
    for (int y = 0; y < m_target.height(); ++y) {
        const float *sum = m_sums.data() + std::size_t(y) * rowFloats;
        std::uint8_t *o = out.at(m_target.x(), m_target.y() + y);
        // Linear sums go back through the sRGB curve. Stored ones are already on the 0 to 255
        // scale, but Mitchell's negative weights can push them past either end, so they are
        // clamped before the cast, which would otherwise wrap.
        if (m_linear)
            for (std::size_t i = 0; i < rowFloats; ++i)
                o[i] = colour::toSrgb(sum[i]);
        else
            for (std::size_t i = 0; i < rowFloats; ++i)
                o[i] = std::uint8_t(std::clamp(std::lround(sum[i]), 0L, 255L));
    }
    return out;
}
