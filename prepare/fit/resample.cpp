#include "fit.h"

#include "colour.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Resampling the source's window onto the frame: the planning is in fit.cpp.
namespace {

// The source pixels that one frame pixel draws on and with what weights.
struct Span {
    int first = 0;
    std::vector<float> weights;
};

void normalise(Span &span)
{
    double total = 0;
    for (float w : span.weights)
        total += w;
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
    const double step = length / count;
    for (int i = 0; i < count; ++i) {
        const double a = start + step * i;
        const double b = start + step * (i + 1);
        Span &span = result[std::size_t(i)];
        span.first = std::clamp(int(std::floor(a)), 0, sourceSize - 1);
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
    const double scale = std::max(step, 1.0);
    for (int i = 0; i < count; ++i) {
        const double centre = start + step * (i + 0.5);
        const int lo = int(std::floor(centre - 2 * scale - 0.5));
        const int hi = int(std::ceil(centre + 2 * scale - 0.5));
        Span &span = result[std::size_t(i)];
        span.first = std::clamp(lo, 0, sourceSize - 1);
        const int last = std::clamp(hi, span.first, sourceSize - 1);
        span.weights.assign(std::size_t(last - span.first + 1), 0.0f);
        for (int j = lo; j <= hi; ++j) {
            const int k = std::clamp(j, span.first, last);
            span.weights[std::size_t(k - span.first)] +=
                float(mitchell((j + 0.5 - centre) / scale));
        }
        normalise(span);
    }
    return result;
}

// One source row composed over the background, as linear light or as
// stored values (0 to 255).
void sourceRow(const QImage &image, int y, int from, int to, QColor background, bool linear,
               float *out)
{
    const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    const float bg[3] = {float(background.red()), float(background.green()),
                         float(background.blue())};
    for (int x = from; x <= to; ++x, out += 3) {
        const QRgb p = line[x];
        const int alpha = qAlpha(p);
        const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
        for (int k = 0; k < 3; ++k) {
            if (alpha == 255) {
                out[k] = linear ? colour::toLinear(std::uint8_t(c[k])) : float(c[k]);
            } else {
                // Composed in sRGB values, as an image editor or a browser does.
                const float s = (float(c[k]) * alpha + bg[k] * float(255 - alpha)) / 255.0f;
                out[k] = linear ? colour::toLinear(s) : s;
            }
        }
    }
}

void fill(RgbImage &out, QColor background)
{
    for (std::size_t i = 0; i < out.pixelCount(); ++i) {
        out.pixels[3 * i] = std::uint8_t(background.red());
        out.pixels[3 * i + 1] = std::uint8_t(background.green());
        out.pixels[3 * i + 2] = std::uint8_t(background.blue());
    }
}

} // namespace

RgbImage fitWindow(const QImage &source, const QRectF &window, const QRect &target, QSize frame,
                   QColor background, Resample resample)
{
    RgbImage out(frame.width(), frame.height());
    fill(out, background);
    if (source.isNull() || frame.isEmpty() || target.isEmpty() || window.isEmpty())
        return out;
    const QImage image = asArgb32(source);
    const QRect t = target.intersected(QRect(QPoint(0, 0), frame));
    if (t != target)
        return out;

    if (window.size() == QSizeF(t.size()) && window.x() == std::floor(window.x()) &&
        window.y() == std::floor(window.y()) && window.x() >= 0 && window.y() >= 0 &&
        window.right() <= image.width() && window.bottom() <= image.height()) {
        // Nothing to scale: the pixels stay as they are, composed in bytes.
        const int x0 = int(window.x()), y0 = int(window.y());
        for (int y = 0; y < t.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y0 + y));
            for (int x = 0; x < t.width(); ++x) {
                const QRgb p = line[x0 + x];
                const int a = qAlpha(p);
                std::uint8_t *o = out.at(t.x() + x, t.y() + y);
                const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
                for (int k = 0; k < 3; ++k)
                    o[k] = std::uint8_t((c[k] * a + o[k] * (255 - a) + 127) / 255);
            }
        }
        return out;
    }

    const bool cubic = resample == Resample::Mitchell;
    const bool linear = resample == Resample::Linear;
    const auto spansOf = cubic ? mitchellSpans : boxSpans;
    const std::vector<Span> columns = spansOf(window.x(), window.width(), t.width(), image.width());
    const std::vector<Span> rows = spansOf(window.y(), window.height(), t.height(), image.height());
    int firstColumn = image.width(), lastColumn = 0, firstRow = image.height(), lastRow = 0;
    for (const Span &s : columns) {
        firstColumn = std::min(firstColumn, s.first);
        lastColumn = std::max(lastColumn, s.first + int(s.weights.size()) - 1);
    }
    for (const Span &s : rows) {
        firstRow = std::min(firstRow, s.first);
        lastRow = std::max(lastRow, s.first + int(s.weights.size()) - 1);
    }

    // Horizontal pass over the rows in use, then the vertical one.
    const std::size_t rowFloats = std::size_t(t.width()) * 3;
    std::vector<float> narrow(std::size_t(lastRow - firstRow + 1) * rowFloats);
    std::vector<float> line(std::size_t(lastColumn - firstColumn + 1) * 3);
    for (int y = firstRow; y <= lastRow; ++y) {
        sourceRow(image, y, firstColumn, lastColumn, background, linear, line.data());
        float *dst = narrow.data() + std::size_t(y - firstRow) * rowFloats;
        for (const Span &span : columns) {
            const float *src = line.data() + std::size_t(span.first - firstColumn) * 3;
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
    }
    std::vector<float> sum(rowFloats);
    for (int y = 0; y < t.height(); ++y) {
        const Span &span = rows[std::size_t(y)];
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (std::size_t k = 0; k < span.weights.size(); ++k) {
            const float w = span.weights[k];
            const float *src =
                narrow.data() + std::size_t(span.first + int(k) - firstRow) * rowFloats;
            for (std::size_t i = 0; i < rowFloats; ++i)
                sum[i] += w * src[i];
        }
        std::uint8_t *o = out.at(t.x(), t.y() + y);
        if (linear)
            for (std::size_t i = 0; i < rowFloats; ++i)
                o[i] = colour::toSrgb(sum[i]);
        else
            for (std::size_t i = 0; i < rowFloats; ++i)
                o[i] = std::uint8_t(std::clamp(std::lround(sum[i]), 0L, 255L));
    }
    return out;
}

RgbImage fitPicture(const QImage &source, QSize frame, FitMode mode, QColor background,
                    Resample resample)
{
    if (source.isNull() || frame.isEmpty()) {
        RgbImage out(frame.width(), frame.height());
        fill(out, background);
        return out;
    }
    const FitGeometry g = fitGeometry(source.size(), frame, mode);
    return fitWindow(source, QRectF(g.sourceX, g.sourceY, g.sourceWidth, g.sourceHeight), g.target,
                     frame, background, resample);
}
