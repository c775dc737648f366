/*
 * Fits a picture into a frame in two stages: a plan picks the source window and the target
 * rectangle, then fitWindow resamples one into the other. pictureTraits samples the picture to
 * find graphics, which automatic mode shows whole, and an importance map places the cover window
 * when gravity follows the content. fitWindow describes both axes as spans of weighted source
 * pixels, filters along the rows first and down the columns second, and leaves the background
 * outside the target. fitPicture joins the stages with a centred window and without looking at
 * traits. Nothing is kept between calls.
 */
#include "fit.h"

#include "colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// The source pixels that one frame pixel draws on and with what weights.
struct Span {
    // weights[k] belongs to source pixel first + k, and after normalise the weights sum to 1, so
    // an even area keeps its value.
    int first = 0;
    std::vector<float> weights;
};

void normalise(Span &span)
{
    double total = 0;
    for (float w : span.weights)
        total += w;
    // A part that lies wholly outside the source has no overlap and a total of 0. It takes its
    // first pixel, already clamped to the nearest edge, instead of dividing by zero. The span must
    // have at least one weight.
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
    // Five source pixels in two parts make a step of 2.5: the first part overlaps them by 1, 1 and
    // 0.5, which normalise turns into 0.4, 0.4 and 0.2. When enlarging, a part inside one pixel
    // simply copies it.
    std::vector<Span> result(static_cast<std::size_t>(count));
    const double step = length / count;
    for (int i = 0; i < count; ++i) {
        const double a = start + step * i;
        const double b = start + step * (i + 1);
        Span &span = result[std::size_t(i)];
        span.first = std::clamp(int(std::floor(a)), 0, sourceSize - 1);
        // The upper end is exclusive: a part ending exactly at 3 has pixel 2 as its last, not
        // pixel 3.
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
    // The curve is even, 8/9 at 0 and 1/18 at 1, and dips slightly below 0 between 1 and 2. Sums
    // made with it can therefore leave the range of a byte.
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
    // When enlarging, the cubic keeps its own width of two pixels to each side. When halving, the
    // scale is 2 and it reaches four source pixels to each side.
    const double scale = std::max(step, 1.0);
    for (int i = 0; i < count; ++i) {
        const double centre = start + step * (i + 0.5);
        // Pixel j has its centre at j + 0.5, hence the half taken off. Rounding outwards may take
        // in a pixel of weight 0 but misses none within reach.
        const int lo = int(std::floor(centre - 2 * scale - 0.5));
        const int hi = int(std::ceil(centre + 2 * scale - 0.5));
        Span &span = result[std::size_t(i)];
        span.first = std::clamp(lo, 0, sourceSize - 1);
        const int last = std::clamp(hi, span.first, sourceSize - 1);
        span.weights.assign(std::size_t(last - span.first + 1), 0.0f);
        // j runs past the source on purpose and k folds it back: at the left edge, j of -2, -1 and
        // 0 all add to the weight of pixel 0. Plain assignment would lose the earlier shares.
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
    // out must have room for three floats for each pixel from from to to, both included.
    for (int x = from; x <= to; ++x, out += 3) {
        const QRgb p = line[x];
        const int alpha = qAlpha(p);
        const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
        for (int k = 0; k < 3; ++k) {
            // Opaque pixels are whole bytes and use the table. A mix can fall between bytes and
            // needs the float overload: black at alpha 51 over white gives 204.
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

// The readers cast scan lines to QRgb and expect colour not multiplied by alpha, so other formats
// are converted first, premultiplied ones too. An image already in a fitting format is returned
// without conversion.
QImage argb(const QImage &source)
{
    if (source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32)
        return source;
    return source.convertToFormat(QImage::Format_ARGB32);
}

void fill(RgbImage &out, QColor background)
{
    for (std::size_t i = 0; i < out.pixelCount(); ++i) {
        out.pixels[3 * i] = std::uint8_t(background.red());
        out.pixels[3 * i + 1] = std::uint8_t(background.green());
        out.pixels[3 * i + 2] = std::uint8_t(background.blue());
    }
}

// Samples of the picture on a grid of at most about kSamples points.
constexpr qint64 kSamples = 160'000;

int sampleStep(QSize size)
{
    // Doubles keep the product from overflowing an int. A picture of 4000 x 3000 has 75 times
    // kSamples pixels, whose root 8.66 rounds up to a step of 9; up to 160,000 pixels the step is
    // 1.
    const double pixels = double(size.width()) * size.height();
    return std::max(1, int(std::ceil(std::sqrt(pixels / double(kSamples)))));
}

// How much a sample matters to the cover window: detail (the luma steps to
// the next samples), saturation and skin, each 0 to about 1.
float importanceAt(const QImage &image, int x, int y, int step)
{
    // Red, green and blue weigh 2, 5 and 1 eighths, and the result runs from 0 to 1.
    const auto luma = [](QRgb p) {
        return (2 * qRed(p) + 5 * qGreen(p) + qBlue(p)) / (8.0f * 255.0f);
    };
    const QRgb p = image.pixel(x, y);
    const QRgb right = image.pixel(std::min(x + step, image.width() - 1), y);
    const QRgb down = image.pixel(x, std::min(y + step, image.height() - 1));
    const float alpha = qAlpha(p) / 255.0f;
    // Luma steps that add up to a quarter of the range already count as full detail, so a hard
    // edge scores no more than a clear texture.
    const float detail =
        std::min(1.0f, 4.0f * (std::abs(luma(p) - luma(right)) + std::abs(luma(p) - luma(down))));
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    // The product comes to (hi - lo) / 255, so dark colours count little however pure they are:
    // (40, 0, 0) gives 0.16, which is under the 0.4 taken off below.
    const float saturation = hi > 0 ? float(hi - lo) / float(hi) * (hi / 255.0f) : 0.0f;
    // Skin of any people in YCbCr (ITU-R BT.601): Cb 77 to 127, Cr 133 to 173.
    const float cb = 128 - 0.168736f * r - 0.331264f * g + 0.5f * b;
    const float cr = 128 + 0.5f * r - 0.418688f * g - 0.081312f * b;
    // For example (200, 150, 120) gives Cb of about 105 and Cr of about 155 and passes.
    const bool skin = cb >= 77 && cb <= 127 && cr >= 133 && cr <= 173 && hi > 60;
    // Only strong colour counts: a tinted sky or wall is no subject.
    return alpha * (detail + std::max(0.0f, saturation - 0.4f) + (skin ? 0.8f : 0.0f));
}

// Where along an axis of `length` source pixels a window of `size` starts
// for a gravity: 0 at the start, 0.5 at the centre, 1 at the end.
double gravityShare(Gravity gravity, bool horizontal)
{
    // The first switch answers for the horizontal axis and the second for the vertical one, so a
    // corner appears in both. North says nothing about the horizontal axis and gets 0.5 there, as
    // do the centre and content gravities on both axes.
    switch (gravity) {
    case Gravity::West:
    case Gravity::NorthWest:
    case Gravity::SouthWest:
        if (horizontal)
            return 0;
        break;
    case Gravity::East:
    case Gravity::NorthEast:
    case Gravity::SouthEast:
        if (horizontal)
            return 1;
        break;
    default:
        break;
    }
    switch (gravity) {
    case Gravity::North:
    case Gravity::NorthEast:
    case Gravity::NorthWest:
        if (!horizontal)
            return 0;
        break;
    case Gravity::South:
    case Gravity::SouthEast:
    case Gravity::SouthWest:
        if (!horizontal)
            return 1;
        break;
    default:
        break;
    }
    return 0.5;
}

// The start of the window of `size` within [0, length) that holds the most
// of profile (cells of equal width over [0, length)), the cells near the
// window's edges counting less, and a slight pull towards the centre so
// that a picture without a subject keeps its middle.
double placeByContent(const std::vector<double> &profile, double length, double size)
{
    const int cells = int(profile.size());
    // Without cells there is nothing to judge by, and a window as long as the axis has no room to
    // move.
    if (cells == 0 || size >= length)
        return 0;
    const double cell = length / cells;
    double mean = 0;
    for (double v : profile)
        mean += v;
    mean /= cells;
    const double range = length - size;
    const int positions = 64;
    double best = range / 2, bestScore = -1e300;
    for (int i = 0; i <= positions; ++i) {
        // The 65 starts run from 0 to range inclusive, and the 33rd is the exact centre.
        const double start = range * i / positions;
        double score = 0;
        for (int c = 0; c < cells; ++c) {
            const double centre = (c + 0.5) * cell;
            if (centre < start || centre >= start + size)
                continue;
            const double t = (centre - start) / size; // 0 to 1 across the window
            // Cells in the outer tenth at either end count half, which favours a window that holds
            // its subject clear of the rim.
            const double edge = std::min(t, 1 - t) < 0.1 ? 0.5 : 1.0;
            score += profile[std::size_t(c)] * edge * cell;
        }
        // The pull is measured in the same units as the content: with length 400 and size 300 a
        // start at either end loses 12.5 times the mean, as much as 12.5 source pixels of average
        // importance.
        score -= 0.25 * mean * std::abs(start - range / 2);
        if (score > bestScore + 1e-9) {
            bestScore = score;
            best = start;
        }
    }
    return best;
}

// importanceAt on a grid over an area of the source.
struct ImportanceMap {
    int width = 0, height = 0;
    std::vector<float> values;
};

ImportanceMap importanceMap(const QImage &image, const QRect &area)
{
    // The step follows the area and not the whole image, so a small crop is sampled more finely.
    // An area of 1000 x 700 has a step of 3 and a map of 333 x 233.
    const int step = sampleStep(area.size());
    ImportanceMap map;
    map.width = std::max(1, area.width() / step);
    map.height = std::max(1, area.height() / step);
    map.values.resize(std::size_t(map.width) * std::size_t(map.height));
    // Samples are taken from the middle of their cells. The limits matter for an area narrower
    // than the step, whose sample could otherwise fall outside the image.
    for (int j = 0; j < map.height; ++j)
        for (int i = 0; i < map.width; ++i)
            map.values[std::size_t(j) * std::size_t(map.width) + std::size_t(i)] =
                importanceAt(image, std::min(area.x() + i * step + step / 2, image.width() - 1),
                             std::min(area.y() + j * step + step / 2, image.height() - 1), step);
    return map;
}

// The map summed across the axis that is not cut, in cells along the other.
std::vector<double> importanceProfile(const ImportanceMap &map, bool horizontal, int cells)
{
    std::vector<double> profile(std::size_t(cells), 0.0);
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            const double along = horizontal ? (x + 0.5) / map.width : (y + 0.5) / map.height;
            // With 320 map columns and 128 cells each cell collects two or three columns: column 0
            // lands in cell 0 and column 319 in cell 127.
            const int c = std::clamp(int(along * cells), 0, cells - 1);
            profile[std::size_t(c)] +=
                map.values[std::size_t(y) * std::size_t(map.width) + std::size_t(x)];
        }
    return profile;
}

// Declared ahead because the first planFit calls it before its definition. importance may be null,
// and content gravity then means the centre.
FitPlan makePlan(QSizeF source, const PictureTraits &traits, QSize frame, const FitRequest &request,
                 const ImportanceMap *importance);

} // namespace

bool PictureTraits::graphic() const
{
    // Flatness alone is not enough: with half the samples flat, the eight commonest colour groups
    // must still hold 35 % of the picture.
    return transparentBorder || twoTone || dominantShare >= 0.7 ||
           (flatShare >= 0.5 && dominantShare >= 0.35);
}

PictureTraits pictureTraits(const QImage &source)
{
    PictureTraits traits;
    // Past this point width and height are at least 1, so at least one sample is taken and the
    // shares below do not divide by zero.
    if (source.isNull())
        return traits;
    const QImage image = argb(source);
    const int w = image.width(), h = image.height();
    const int step = sampleStep(image.size());

    if (image.hasAlphaChannel()) {
        int border = 0, clear = 0;
        const auto look = [&](int x, int y) {
            ++border;
            clear += qAlpha(image.pixel(x, y)) < 250;
        };
        // Each side is looked at in roughly 200 places or more, or at every pixel when it is
        // shorter.
        for (int x = 0; x < w; x += std::max(1, w / 200)) {
            look(x, 0);
            look(x, h - 1);
        }
        for (int y = 0; y < h; y += std::max(1, h / 200)) {
            look(0, y);
            look(w - 1, y);
        }
        // A quarter of the looks is enough, and an alpha of 250 or more passes for opaque.
        traits.transparentBorder = clear * 4 >= border;
    }

    // Five bits of each channel make 32768 groups, so slight noise often stays in one group: (255,
    // 128, 0) falls in 31 * 1024 + 16 * 32 = 32256.
    std::vector<std::uint32_t> histogram(32768, 0);
    std::size_t samples = 0, flat = 0, dark = 0, light = 0;
    for (int y = 0; y < h; y += step) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        const auto *below =
            reinterpret_cast<const QRgb *>(image.constScanLine(std::min(y + 1, h - 1)));
        for (int x = 0; x < w; x += step) {
            const QRgb p = line[x];
            ++samples;
            ++histogram[std::size_t((qRed(p) >> 3) << 10 | (qGreen(p) >> 3) << 5 | qBlue(p) >> 3)];
            // The neighbours are the adjoining pixels, not the next samples, so flatness does not
            // depend on the step. In the last column or row a pixel is compared with itself in
            // that direction.
            if (line[std::min(x + 1, w - 1)] == p && below[x] == p)
                ++flat;
            const int hi = std::max({qRed(p), qGreen(p), qBlue(p)});
            const int lo = std::min({qRed(p), qGreen(p), qBlue(p)});
            if (hi < 80)
                ++dark;
            else if (lo > 175 && hi - lo < 40)
                ++light;
        }
    }
    // Only the eight largest counts matter. After this the positions no longer stand for colours.
    std::partial_sort(histogram.begin(), histogram.begin() + 8, histogram.end(), std::greater<>());
    std::size_t top = 0;
    for (int i = 0; i < 8; ++i)
        top += histogram[std::size_t(i)];
    traits.dominantShare = double(top) / double(samples);
    traits.flatShare = double(flat) / double(samples);
    // Whole numbers keep the limits exact: of 1000 samples, 800 light and 150 dark just pass.
    traits.twoTone = (dark + light) * 100 >= samples * 95 && dark * 100 >= samples * 15 &&
                     light * 100 >= samples * 15;
    return traits;
}

Refusal checkCrop(const QRectF &crop, QSizeF source)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(crop.width() > 0) || !(crop.height() > 0))
        return refusal(RefusalReason::CropNeedsSize);
    // The far edges have a little slack, since adding a position and a size can round just past
    // the source.
    if (crop.x() < 0 || crop.y() < 0 || crop.x() + crop.width() > source.width() + 1e-9 ||
        crop.y() + crop.height() > source.height() + 1e-9)
        return refusal(RefusalReason::CropOutside, crop.x(), crop.y(), crop.width(), crop.height(),
                       source.width(), source.height());
    return {};
}

FitPlan planFit(QSizeF source, const PictureTraits &traits, QSize frame, const FitRequest &request)
{
    // Without pixels there is no importance map, so content gravity is planned as centre.
    return makePlan(source, traits, frame, request, nullptr);
}

namespace {

FitPlan makePlan(QSizeF source, const PictureTraits &traits, QSize frame, const FitRequest &request,
                 const ImportanceMap *importance)
{
    FitPlan plan;
    plan.graphic = traits.graphic();
    // The crop is taken as it stands, so checkCrop belongs before this call; its width and height
    // are divisors below.
    const QRectF area = request.crop.value_or(QRectF(QPointF(0, 0), source));
    const double w = area.width(), h = area.height();
    const double fw = frame.width(), fh = frame.height();
    // What cover would leave out, as a share of the width or the height.
    const bool wider = w * fh > h * fw;
    // For 1600 x 900 in a frame of 342 x 134, cover keeps 626.9 of the 900 rows and the cut is
    // 0.30.
    const double coverCut = wider ? 1 - (h * fw / fh) / w : 1 - (w * fh / fw) / h;

    // Auto is settled before the switch. The cut of 0.30 above stays under a third and gives Cover
    // unless the picture is a graphic; a square picture would lose 0.61 and gets Contain.
    plan.mode = request.mode;
    if (plan.mode == FitMode::Auto)
        plan.mode = plan.graphic || coverCut > 1.0 / 3.0 + 1e-9 ? FitMode::Contain : FitMode::Cover;
    plan.resample = request.resample;

    plan.window = area;
    plan.target = QRect(QPoint(0, 0), frame);
    switch (plan.mode) {
    case FitMode::Auto:
    case FitMode::Stretch:
        break;
    case FitMode::Cover: {
        const bool horizontal = wider;
        // size is the part of the cut axis, in source pixels, that has the frame's proportions. In
        // the same example it is 626.9, and a centred window starts at row 136.5.
        const double size = horizontal ? h * fw / fh : w * fh / fw;
        const double length = horizontal ? w : h;
        double start;
        if (request.gravity == Gravity::Content && importance)
            start = placeByContent(importanceProfile(*importance, horizontal, 128), length, size);
        else
            start = (length - size) * gravityShare(request.gravity == Gravity::Content
                                                       ? Gravity::Center
                                                       : request.gravity,
                                                   horizontal);
        if (horizontal) {
            plan.window = QRectF(area.x() + start, area.y(), size, h);
            plan.cutWidth = coverCut;
        } else {
            plan.window = QRectF(area.x(), area.y() + start, w, size);
            plan.cutHeight = coverCut;
        }
        break;
    }
    case FitMode::Contain: {
        // A square of 1000 in a frame of 342 x 134 becomes 134 x 134 and, centred, starts at x =
        // 104. The lower limit of 1 keeps a very long, thin picture from vanishing.
        const double scale = std::min(fw / w, fh / h);
        const int tw = std::clamp(int(std::lround(w * scale)), 1, frame.width());
        const int th = std::clamp(int(std::lround(h * scale)), 1, frame.height());
        const Gravity g = request.gravity == Gravity::Content ? Gravity::Center : request.gravity;
        const auto place = [](int room, double share) {
            // gravityShare returns exactly 0, 0.5 or 1, so comparing for equality works. An odd
            // room leaves its extra pixel at the right or the bottom.
            return share == 0 ? 0 : share == 1 ? room : room / 2;
        };
        plan.target = QRect(place(frame.width() - tw, gravityShare(g, true)),
                            place(frame.height() - th, gravityShare(g, false)), tw, th);
        break;
    }
    }
    return plan;
}

} // namespace

FitPlan planFit(const QImage &source, QSize frame, const FitRequest &request)
{
    // Converting here once lets pictureTraits and the map read the same image; argb hands it back
    // as it is when called again.
    const QImage image = argb(source);
    const PictureTraits traits = pictureTraits(image);
    ImportanceMap importance;
    if (request.gravity == Gravity::Content && !image.isNull()) {
        // The map covers just the crop, widened to whole pixels and kept inside the image, while
        // the traits come from the whole picture.
        const QRect area =
            request.crop ? request.crop->toAlignedRect().intersected(image.rect()) : image.rect();
        if (!area.isEmpty())
            importance = importanceMap(image, area);
    }
    return makePlan(QSizeF(image.size()), traits, frame, request,
                    importance.values.empty() ? nullptr : &importance);
}

RgbImage fitWindow(const QImage &source, const QRectF &window, const QRect &target, QSize frame,
                   QColor background, Resample resample)
{
    RgbImage out(frame.width(), frame.height());
    // The background goes in first, because the early returns and the parts outside the target
    // rely on it.
    fill(out, background);
    if (source.isNull() || frame.isEmpty() || target.isEmpty() || window.isEmpty())
        return out;
    const QImage image = argb(source);
    const QRect t = target.intersected(QRect(QPoint(0, 0), frame));
    // A target that sticks out of the frame is not trimmed: the result is plain background.
    if (t != target)
        return out;

    // Filtering at this size would change the picture, since Mitchell's weights for whole steps
    // are 1/18, 8/9 and 1/18. The shortcut needs equal sizes, a whole-pixel start and a window
    // inside the image, as it reads scan lines without limits.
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
                // o still holds the background here. Adding 127 rounds to the nearest: 101 at
                // alpha 128 over 0 is 50.7 and becomes 51.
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
    // The bounds start inside out so that the first span sets them. They confine reading to the
    // source pixels that carry weights.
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
    // One row of target width for each source row in use; the vertical pass then reads a source
    // row several times without filtering it again.
    std::vector<float> narrow(std::size_t(lastRow - firstRow + 1) * rowFloats);
    std::vector<float> line(std::size_t(lastColumn - firstColumn + 1) * 3);
    for (int y = firstRow; y <= lastRow; ++y) {
        sourceRow(image, y, firstColumn, lastColumn, background, linear, line.data());
        float *dst = narrow.data() + std::size_t(y - firstRow) * rowFloats;
        for (const Span &span : columns) {
            // line starts at firstColumn and not at 0, so span positions are shifted by it, as
            // rows are by firstRow below.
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
        // Linear sums go back through toSrgb, which clamps. The others must be clamped before the
        // cast, or an overshoot of 263 from Mitchell would wrap round to 7.
        if (linear)
            for (std::size_t i = 0; i < rowFloats; ++i)
                o[i] = colour::toSrgb(sum[i]);
        else
            for (std::size_t i = 0; i < rowFloats; ++i)
                o[i] = std::uint8_t(std::clamp(std::lround(sum[i]), 0L, 255L));
    }
    return out;
}

FitGeometry fitGeometry(QSize source, QSize frame, FitMode mode)
{
    FitRequest request;
    // No traits are known here, so Auto stands for Cover even for a graphic, unlike in planFit.
    request.mode = mode == FitMode::Auto ? FitMode::Cover : mode;
    request.gravity = Gravity::Center;
    const FitPlan plan = planFit(QSizeF(source), PictureTraits(), frame, request);
    return {plan.window.x(), plan.window.y(), plan.window.width(), plan.window.height(),
            plan.target};
}

RgbImage fitPicture(const QImage &source, QSize frame, FitMode mode, QColor background,
                    Resample resample)
{
    // An empty source or frame is answered before fitGeometry, whose plan divides by their sizes.
    if (source.isNull() || frame.isEmpty()) {
        RgbImage out(frame.width(), frame.height());
        fill(out, background);
        return out;
    }
    const FitGeometry g = fitGeometry(source.size(), frame, mode);
    return fitWindow(source, QRectF(g.sourceX, g.sourceY, g.sourceWidth, g.sourceHeight), g.target,
                     frame, background, resample);
}
