#include "fit.h"

#include "colour.h"

#include <algorithm>
#include <cmath>

namespace {

// The source pixels that one frame pixel covers and how much of each.
struct Span {
    int first = 0;
    std::vector<float> weights;
};

// Splits [start, start + length) of a source axis of sourceSize pixels into
// count equal parts, each weighted by the exact overlap with every pixel.
std::vector<Span> spans(double start, double length, int count, int sourceSize)
{
    std::vector<Span> result(static_cast<std::size_t>(count));
    const double step = length / count;
    for (int i = 0; i < count; ++i) {
        const double a = start + step * i;
        const double b = start + step * (i + 1);
        Span &span = result[std::size_t(i)];
        span.first = std::clamp(int(std::floor(a)), 0, sourceSize - 1);
        const int last = std::clamp(int(std::ceil(b)) - 1, span.first, sourceSize - 1);
        double total = 0;
        for (int j = span.first; j <= last; ++j) {
            const double overlap = std::min<double>(j + 1, b) - std::max<double>(j, a);
            span.weights.push_back(float(std::max(overlap, 0.0)));
            total += span.weights.back();
        }
        if (total <= 0) {
            span.weights.assign(span.weights.size(), 0.0f);
            span.weights.front() = 1.0f;
            continue;
        }
        for (float &w : span.weights)
            w = float(w / total);
    }
    return result;
}

// One source row composed over the background, in linear light.
void linearRow(const QImage &image, int y, int from, int to, QColor background, float *out)
{
    const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    const int bg[3] = {background.red(), background.green(), background.blue()};
    for (int x = from; x <= to; ++x, out += 3) {
        const QRgb p = line[x];
        const int alpha = qAlpha(p);
        const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
        for (int k = 0; k < 3; ++k) {
            if (alpha == 255) {
                out[k] = colour::toLinear(std::uint8_t(c[k]));
            } else {
                // Composed in sRGB values, as an image editor or a browser does.
                const float s = (float(c[k]) * alpha + float(bg[k]) * (255 - alpha)) / 255.0f;
                out[k] = colour::toLinear(s);
            }
        }
    }
}

QImage argb(const QImage &source)
{
    if (source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32)
        return source;
    return source.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

FitGeometry fitGeometry(QSize source, QSize frame, FitMode mode)
{
    FitGeometry g;
    const double w = source.width(), h = source.height();
    const double fw = frame.width(), fh = frame.height();
    g.sourceWidth = w;
    g.sourceHeight = h;
    g.target = QRect(QPoint(0, 0), frame);
    switch (mode) {
    case FitMode::Stretch:
        break;
    case FitMode::Cover:
        if (w * fh > h * fw) {
            g.sourceWidth = h * fw / fh;
            g.sourceX = (w - g.sourceWidth) / 2;
        } else {
            g.sourceHeight = w * fh / fw;
            g.sourceY = (h - g.sourceHeight) / 2;
        }
        break;
    case FitMode::Contain: {
        const double scale = std::min(fw / w, fh / h);
        const int tw = std::clamp(int(std::lround(w * scale)), 1, frame.width());
        const int th = std::clamp(int(std::lround(h * scale)), 1, frame.height());
        g.target = QRect((frame.width() - tw) / 2, (frame.height() - th) / 2, tw, th);
        break;
    }
    }
    return g;
}

RgbImage fitPicture(const QImage &source, QSize frame, FitMode mode, QColor background)
{
    RgbImage out(frame.width(), frame.height());
    for (std::size_t i = 0; i < out.pixelCount(); ++i) {
        out.pixels[3 * i] = std::uint8_t(background.red());
        out.pixels[3 * i + 1] = std::uint8_t(background.green());
        out.pixels[3 * i + 2] = std::uint8_t(background.blue());
    }
    if (source.isNull() || frame.isEmpty())
        return out;
    const QImage image = argb(source);
    const FitGeometry g = fitGeometry(image.size(), frame, mode);
    const QRect &t = g.target;

    if (image.size() == t.size() && g.sourceX == 0 && g.sourceY == 0) {
        // Nothing to scale: the pixels stay as they are, composed in bytes.
        for (int y = 0; y < t.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < t.width(); ++x) {
                const QRgb p = line[x];
                const int a = qAlpha(p);
                std::uint8_t *o = out.at(t.x() + x, t.y() + y);
                const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
                for (int k = 0; k < 3; ++k)
                    o[k] = std::uint8_t((c[k] * a + o[k] * (255 - a) + 127) / 255);
            }
        }
        return out;
    }

    const std::vector<Span> columns = spans(g.sourceX, g.sourceWidth, t.width(), image.width());
    const std::vector<Span> rows = spans(g.sourceY, g.sourceHeight, t.height(), image.height());
    const int firstColumn = columns.front().first;
    const int lastColumn = columns.back().first + int(columns.back().weights.size()) - 1;
    const int firstRow = rows.front().first;
    const int lastRow = rows.back().first + int(rows.back().weights.size()) - 1;

    // Horizontal pass over the rows in use, then the vertical one.
    const std::size_t rowFloats = std::size_t(t.width()) * 3;
    std::vector<float> narrow(std::size_t(lastRow - firstRow + 1) * rowFloats);
    std::vector<float> line(std::size_t(lastColumn - firstColumn + 1) * 3);
    for (int y = firstRow; y <= lastRow; ++y) {
        linearRow(image, y, firstColumn, lastColumn, background, line.data());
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
        for (std::size_t i = 0; i < rowFloats; ++i)
            o[i] = colour::toSrgb(sum[i]);
    }
    return out;
}
