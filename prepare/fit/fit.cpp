#include "fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Planning the frame: which window of the source lands where. The pixels are
// resampled in resample.cpp.
namespace {

// Samples of the picture on a grid of at most about kSamples points.
constexpr qint64 kSamples = 160'000;

int sampleStep(QSize size)
{
    const double pixels = double(size.width()) * size.height();
    return std::max(1, int(std::ceil(std::sqrt(pixels / double(kSamples)))));
}

// How much a sample matters to the cover window: detail (the luma steps to
// the next samples), saturation and skin, each 0 to about 1.
template <class Pixels> float importanceAt(const Pixels &image, int x, int y, int step)
{
    const auto luma = [](QRgb p) {
        return (2 * qRed(p) + 5 * qGreen(p) + qBlue(p)) / (8.0f * 255.0f);
    };
    const QRgb p = image(x, y);
    const QRgb right = image(std::min(x + step, image.width() - 1), y);
    const QRgb down = image(x, std::min(y + step, image.height() - 1));
    const float alpha = qAlpha(p) / 255.0f;
    const float detail =
        std::min(1.0f, 4.0f * (std::abs(luma(p) - luma(right)) + std::abs(luma(p) - luma(down))));
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const float saturation = hi > 0 ? float(hi - lo) / float(hi) * (hi / 255.0f) : 0.0f;
    // Skin of any people in YCbCr (ITU-R BT.601): Cb 77 to 127, Cr 133 to 173.
    const float cb = 128 - 0.168736f * r - 0.331264f * g + 0.5f * b;
    const float cr = 128 + 0.5f * r - 0.418688f * g - 0.081312f * b;
    const bool skin = cb >= 77 && cb <= 127 && cr >= 133 && cr <= 173 && hi > 60;
    // Only strong colour counts: a tinted sky or wall is no subject.
    return alpha * (detail + std::max(0.0f, saturation - 0.4f) + (skin ? 0.8f : 0.0f));
}

// Where along an axis of `length` source pixels a window of `size` starts
// for a gravity: 0 at the start, 0.5 at the centre, 1 at the end.
double gravityShare(Gravity gravity, bool horizontal)
{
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
        const double start = range * i / positions;
        double score = 0;
        for (int c = 0; c < cells; ++c) {
            const double centre = (c + 0.5) * cell;
            if (centre < start || centre >= start + size)
                continue;
            const double t = (centre - start) / size; // 0 to 1 across the window
            const double edge = std::min(t, 1 - t) < 0.1 ? 0.5 : 1.0;
            score += profile[std::size_t(c)] * edge * cell;
        }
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

template <class Pixels> ImportanceMap importanceMap(const Pixels &image, const QRect &area)
{
    const int step = sampleStep(area.size());
    ImportanceMap map;
    map.width = std::max(1, area.width() / step);
    map.height = std::max(1, area.height() / step);
    map.values.resize(std::size_t(map.width) * std::size_t(map.height));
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
            const int c = std::clamp(int(along * cells), 0, cells - 1);
            profile[std::size_t(c)] +=
                map.values[std::size_t(y) * std::size_t(map.width) + std::size_t(x)];
        }
    return profile;
}

FitPlan makePlan(QSizeF source, const PictureTraits &traits, QSize frame, const FitRequest &request,
                 const ImportanceMap *importance);

} // namespace

QImage asArgb32(const QImage &source)
{
    if (source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32)
        return source;
    return source.convertToFormat(QImage::Format_ARGB32);
}

bool PictureTraits::graphic() const
{
    return transparentBorder || twoTone || dominantShare >= 0.7 ||
           (flatShare >= 0.5 && dominantShare >= 0.35);
}

namespace {

// The traits from the pixels at a sparse grid of points (and their right and
// lower neighbours) and along the border.
template <class Pixels> PictureTraits traitsOf(const Pixels &image, bool alpha)
{
    PictureTraits traits;
    const int w = image.width(), h = image.height();
    const int step = sampleStep(QSize(w, h));

    if (alpha) {
        int border = 0, clear = 0;
        const auto look = [&](int x, int y) {
            ++border;
            clear += qAlpha(image(x, y)) < 250;
        };
        for (int x = 0; x < w; x += std::max(1, w / 200)) {
            look(x, 0);
            look(x, h - 1);
        }
        for (int y = 0; y < h; y += std::max(1, h / 200)) {
            look(0, y);
            look(w - 1, y);
        }
        traits.transparentBorder = clear * 4 >= border;
    }

    std::vector<std::uint32_t> histogram(32768, 0);
    std::size_t samples = 0, flat = 0, dark = 0, light = 0;
    for (int y = 0; y < h; y += step) {
        const int below = std::min(y + 1, h - 1);
        for (int x = 0; x < w; x += step) {
            const QRgb p = image(x, y);
            ++samples;
            ++histogram[std::size_t((qRed(p) >> 3) << 10 | (qGreen(p) >> 3) << 5 | qBlue(p) >> 3)];
            // Both read whatever the first is: what is read may not depend
            // on what is found (PlanSamples).
            const QRgb right = image(std::min(x + 1, w - 1), y);
            const QRgb down = image(x, below);
            if (right == p && down == p)
                ++flat;
            const int hi = std::max({qRed(p), qGreen(p), qBlue(p)});
            const int lo = std::min({qRed(p), qGreen(p), qBlue(p)});
            if (hi < 80)
                ++dark;
            else if (lo > 175 && hi - lo < 40)
                ++light;
        }
    }
    std::partial_sort(histogram.begin(), histogram.begin() + 8, histogram.end(), std::greater<>());
    std::size_t top = 0;
    for (int i = 0; i < 8; ++i)
        top += histogram[std::size_t(i)];
    traits.dominantShare = double(top) / double(samples);
    traits.flatShare = double(flat) / double(samples);
    traits.twoTone = (dark + light) * 100 >= samples * 95 && dark * 100 >= samples * 15 &&
                     light * 100 >= samples * 15;
    return traits;
}

// A 32-bit picture's pixels.
class WholePixels {
public:
    explicit WholePixels(const QImage &image) : m_image(image) {}
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    QRgb operator()(int x, int y) const
    {
        return reinterpret_cast<const QRgb *>(m_image.constScanLine(y))[x];
    }

private:
    const QImage &m_image;
};

} // namespace

PictureTraits pictureTraits(const QImage &source)
{
    if (source.isNull())
        return {};
    const QImage image = asArgb32(source);
    return traitsOf(WholePixels(image), image.hasAlphaChannel());
}

Refusal checkCrop(const QRectF &crop, QSizeF source)
{
    if (!(crop.width() > 0) || !(crop.height() > 0))
        return refusal(RefusalReason::CropNeedsSize);
    if (crop.x() < 0 || crop.y() < 0 || crop.x() + crop.width() > source.width() + 1e-9 ||
        crop.y() + crop.height() > source.height() + 1e-9)
        return refusal(RefusalReason::CropOutside, crop.x(), crop.y(), crop.width(), crop.height(),
                       source.width(), source.height());
    return {};
}

FitPlan planFit(QSizeF source, const PictureTraits &traits, QSize frame, const FitRequest &request)
{
    return makePlan(source, traits, frame, request, nullptr);
}

namespace {

FitPlan makePlan(QSizeF source, const PictureTraits &traits, QSize frame, const FitRequest &request,
                 const ImportanceMap *importance)
{
    FitPlan plan;
    plan.graphic = traits.graphic();
    const QRectF area = request.crop.value_or(QRectF(QPointF(0, 0), source));
    const double w = area.width(), h = area.height();
    const double fw = frame.width(), fh = frame.height();
    // What cover would leave out, as a share of the width or the height.
    const bool wider = w * fh > h * fw;
    const double coverCut = wider ? 1 - (h * fw / fh) / w : 1 - (w * fh / fw) / h;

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
        const double scale = std::min(fw / w, fh / h);
        const int tw = std::clamp(int(std::lround(w * scale)), 1, frame.width());
        const int th = std::clamp(int(std::lround(h * scale)), 1, frame.height());
        const Gravity g = request.gravity == Gravity::Content ? Gravity::Center : request.gravity;
        const auto place = [](int room, double share) {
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

namespace {

template <class Pixels>
FitPlan planWith(const Pixels &pixels, bool alpha, QSize frame, const FitRequest &request)
{
    const PictureTraits traits = traitsOf(pixels, alpha);
    ImportanceMap importance;
    const QRect rect(0, 0, pixels.width(), pixels.height());
    if (request.gravity == Gravity::Content) {
        const QRect area = request.crop ? request.crop->toAlignedRect().intersected(rect) : rect;
        if (!area.isEmpty())
            importance = importanceMap(pixels, area);
    }
    return makePlan(QSizeF(rect.size()), traits, frame, request,
                    importance.values.empty() ? nullptr : &importance);
}

// Notes where it is read, and gives nothing: what planWith reads does not
// depend on what it finds.
class ReadsOnly {
public:
    ReadsOnly(QSize size, std::vector<QPoint> *reads) : m_size(size), m_reads(reads) {}
    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }
    QRgb operator()(int x, int y) const
    {
        m_reads->emplace_back(x, y);
        return 0;
    }

private:
    QSize m_size;
    std::vector<QPoint> *m_reads;
};

// The gathered pixels, given back in the order they were noted.
class Replay {
public:
    Replay(QSize size, const std::vector<QPoint> &reads, const std::vector<QRgb> &values)
        : m_size(size), m_reads(reads), m_values(values)
    {
    }
    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }
    QRgb operator()([[maybe_unused]] int x, [[maybe_unused]] int y) const
    {
        Q_ASSERT(m_next < m_reads.size() && m_reads[m_next] == QPoint(x, y));
        return m_next < m_values.size() ? m_values[m_next++] : 0;
    }

private:
    QSize m_size;
    const std::vector<QPoint> &m_reads;
    const std::vector<QRgb> &m_values;
    mutable std::size_t m_next = 0;
};

} // namespace

FitPlan planFit(const QImage &source, QSize frame, const FitRequest &request)
{
    const QImage image = asArgb32(source);
    if (image.isNull())
        return makePlan(QSizeF(0, 0), PictureTraits(), frame, request, nullptr);
    return planWith(WholePixels(image), image.hasAlphaChannel(), frame, request);
}

PlanSamples::PlanSamples(QSize size, const FitRequest &request) : m_size(size), m_request(request)
{
    if (size.isEmpty())
        return;
    // Read as if the picture had transparency: an opaque one has no clear
    // border either way.
    planWith(ReadsOnly(size, &m_reads), true, QSize(1, 1), request);
    // The reads sorted by row, so that each row gives its pixels as it passes.
    m_rowStart.assign(std::size_t(size.height()) + 1, 0);
    for (const QPoint &p : m_reads)
        ++m_rowStart[std::size_t(p.y()) + 1];
    for (std::size_t y = 1; y < m_rowStart.size(); ++y)
        m_rowStart[y] += m_rowStart[y - 1];
    m_byRow.resize(m_reads.size());
    std::vector<std::uint32_t> next(m_rowStart.begin(), m_rowStart.end() - 1);
    for (std::size_t i = 0; i < m_reads.size(); ++i)
        m_byRow[next[std::size_t(m_reads[i].y())]++] = std::uint32_t(i);
    m_values.assign(m_reads.size(), 0);
}

void PlanSamples::takeRow(int y, const QRgb *line)
{
    if (y < 0 || y >= m_size.height() || m_rowStart.empty())
        return;
    for (std::uint32_t k = m_rowStart[std::size_t(y)]; k < m_rowStart[std::size_t(y) + 1]; ++k) {
        const std::uint32_t i = m_byRow[k];
        m_values[i] = line[m_reads[i].x()];
    }
}

FitPlan PlanSamples::plan(QSize frame) const
{
    if (m_size.isEmpty())
        return makePlan(QSizeF(0, 0), PictureTraits(), frame, m_request, nullptr);
    return planWith(Replay(m_size, m_reads, m_values), true, frame, m_request);
}

FitGeometry fitGeometry(QSize source, QSize frame, FitMode mode)
{
    FitRequest request;
    request.mode = mode == FitMode::Auto ? FitMode::Cover : mode;
    request.gravity = Gravity::Center;
    const FitPlan plan = planFit(QSizeF(source), PictureTraits(), frame, request);
    return {plan.window.x(), plan.window.y(), plan.window.width(), plan.window.height(),
            plan.target};
}
