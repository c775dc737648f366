#include "preparation.h"

#include "prepare.h"
#include "protocol.h"
#include "refusal_words.h"
#include "sandbox.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

QSize deviceFrame()
{
    return {protocol::kImageWidth, protocol::kImageHeight};
}

// Runs job on Qt's thread pool and hands its result to done on this
// object's thread; nothing arrives once owner is gone.
template <typename Result, typename Job, typename Done>
void runInPool(QObject *owner, Job job, Done done)
{
    auto *watcher = new QFutureWatcher<Result>(owner);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, owner, [watcher, done] {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(job));
}

// The frame a cover plan keeps, inside the picture whatever the rounding.
QRectF insidePicture(const QRectF &window, QSizeF size)
{
    const double w = std::min(window.width(), size.width());
    const double h = std::min(window.height(), size.height());
    return {std::clamp(window.x(), 0.0, size.width() - w),
            std::clamp(window.y(), 0.0, size.height() - h), w, h};
}

// Each pixel the colour of palette nearest to it in RGB, without dithering:
// a tenth of remap's time, which is what a view during a drag can spend.
// Colours are looked up at 6 bits a channel, each worked out once.
IndexedImage nearestColours(const RgbImage &picture, const std::vector<Rgb8> &palette)
{
    IndexedImage out;
    out.width = picture.width;
    out.height = picture.height;
    out.palette = palette;
    out.indices.resize(picture.pixelCount());
    std::vector<std::int16_t> known(std::size_t(1) << 18, -1);
    for (std::size_t i = 0; i < picture.pixelCount(); ++i) {
        const std::uint8_t *p = picture.pixels.data() + 3 * i;
        const std::size_t cell =
            std::size_t(p[0] >> 2) << 12 | std::size_t(p[1] >> 2) << 6 | (p[2] >> 2);
        if (known[cell] < 0) {
            int best = 0, bestDistance = INT32_MAX;
            for (std::size_t c = 0; c < palette.size(); ++c) {
                const int dr = int(palette[c][0]) - p[0], dg = int(palette[c][1]) - p[1],
                          db = int(palette[c][2]) - p[2];
                // Green counts most and blue least, as the eye weighs them.
                const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = int(c);
                }
            }
            known[cell] = std::int16_t(best);
        }
        out.indices[i] = std::uint8_t(known[cell]);
    }
    return out;
}

} // namespace

SourcePreview readSourcePreview(const QString &path, QColor background)
{
    FitRequest request;
    request.mode = FitMode::Stretch;
    request.background = background;
    const FittedSource read = readAndFitIsolated(path, QSize(kPreviewSide, kPreviewSide), request);
    SourcePreview preview;
    preview.error = refusalWords(read.error);
    if (!read.error.isEmpty())
        return preview;
    preview.picture = toQImage(read.fitted);
    preview.size = read.sourceSize;
    preview.traits = pictureTraits(preview.picture);
    return preview;
}

PreparedView quickView(const SourcePreview &source, const PrepareSettings &settings,
                       const std::vector<Rgb8> &palette)
{
    PreparedView view;
    if (source.picture.isNull() || source.size.isEmpty())
        return view;
    view.plan = planFit(source.size, source.traits, deviceFrame(), fitRequestFor(settings));
    const double kx = source.picture.width() / source.size.width();
    const double ky = source.picture.height() / source.size.height();
    const QRectF w = view.plan.window;
    const RgbImage fitted =
        fitWindow(source.picture, QRectF(w.x() * kx, w.y() * ky, w.width() * kx, w.height() * ky),
                  view.plan.target, deviceFrame(), settings.background, Resample::Stored);
    view.image = palette.empty() ? reduceForDevice(fitted, settings.dither ? kDitheringLevel : 0.0f)
                                 : nearestColours(fitted, palette);
    view.deviceView = deviceViewOf(view.image);
    return view;
}

PreparedView refinedView(const QString &path, const PrepareSettings &settings)
{
    PrepareOptions options;
    options.fit = fitRequestFor(settings);
    options.dither = settings.dither;
    PreparedPicture prepared = preparePicture(path, options);
    PreparedView view;
    view.refined = true;
    view.error = refusalWords(prepared.error);
    if (!prepared.error.isEmpty())
        return view;
    view.plan = prepared.plan;
    view.image = std::move(prepared.image);
    view.deviceView = deviceViewOf(view.image);
    view.passedThrough = prepared.passedThrough;
    view.difference = prepared.difference;
    return view;
}

Preparation::Preparation(QObject *parent) : QObject(parent), m_refineDelay(new QTimer(this))
{
    // While the operator drags, the quick views have the processor; the
    // refined view starts once the frame has rested a moment.
    m_refineDelay->setSingleShot(true);
    m_refineDelay->setInterval(kRefineDelayMs);
    connect(m_refineDelay, &QTimer::timeout, this, [this] {
        startRefine();
        reportBusy();
    });
}

Preparation::~Preparation() = default;

void Preparation::open(const QString &path, const std::optional<PrepareSettings> &start)
{
    m_path = path;
    ++m_file;
    ++m_generation;
    // The background and the dithering are the operator's habits; the fit
    // and the frame belong to the picture.
    if (start) {
        m_settings = *start;
    } else {
        m_settings.mode = FitMode::Auto;
        m_settings.frame.reset();
    }
    m_source = SourcePreview();
    m_view = PreparedView();
    m_palette.clear();
    m_quickWanted = false;
    emit sourceChanged();
    emit viewChanged();
    m_refineDelay->stop();
    startSource();
    // A frame chosen before may lie outside the picture if the file has
    // changed since: the refined view waits until the size is known.
    m_refineAfterSource = m_settings.mode == FitMode::Cover && m_settings.frame.has_value();
    if (!m_refineAfterSource)
        startRefine();
    reportBusy();
}

void Preparation::setSettings(const PrepareSettings &settings)
{
    if (settings == m_settings || m_path.isEmpty())
        return;
    const bool newBackground = settings.background != m_settings.background;
    m_settings = settings;
    ++m_generation;
    if (newBackground)
        startSource();
    startQuick();
    m_refineDelay->start();
    reportBusy();
}

bool Preparation::settled() const
{
    return m_view.refined && m_view.error.isEmpty() && m_viewGeneration == m_generation;
}

bool Preparation::busy() const
{
    return m_sourceRunning || m_quickRunning || m_refineRunning || m_refineWanted ||
           m_refineAfterSource || m_refineDelay->isActive();
}

void Preparation::startSource()
{
    if (m_sourceRunning)
        return; // its result is dropped and the file read again when it ends
    m_sourceRunning = true;
    const quint64 file = m_file;
    runInPool<SourcePreview>(
        this,
        [path = m_path, background = m_settings.background] {
            return readSourcePreview(path, background);
        },
        [this, file, background = m_settings.background](const SourcePreview &source) {
            sourceRead(file, background, source);
        });
}

void Preparation::sourceRead(quint64 file, QColor background, const SourcePreview &source)
{
    m_sourceRunning = false;
    // The preview is composed over the background: a new colour reads it again.
    if (file != m_file || background != m_settings.background) {
        startSource();
        reportBusy();
        return;
    }
    m_source = source;
    if (m_settings.frame && !source.size.isEmpty())
        m_settings.frame = insidePicture(*m_settings.frame, source.size);
    if (m_refineAfterSource) {
        m_refineAfterSource = false;
        startRefine();
    }
    emit sourceChanged();
    // Until the refined view comes, the preview gives one at once.
    if (!m_view.refined || m_viewGeneration != m_generation)
        startQuick();
    reportBusy();
}

void Preparation::startQuick()
{
    if (m_source.picture.isNull())
        return;
    if (m_quickRunning) {
        m_quickWanted = true;
        return;
    }
    m_quickRunning = true;
    m_quickWanted = false;
    const quint64 generation = m_generation;
    runInPool<PreparedView>(
        this,
        [source = m_source, settings = m_settings, palette = m_palette] {
            return quickView(source, settings, palette);
        },
        [this, generation](const PreparedView &view) { quickDone(generation, view); });
}

void Preparation::quickDone(quint64 generation, const PreparedView &view)
{
    m_quickRunning = false;
    // A refined view of the same settings is better; an older quick one is stale.
    const bool refinedShown = m_view.refined && m_viewGeneration == generation;
    if (generation == m_generation && !refinedShown && !view.deviceView.isNull()) {
        m_view = view;
        m_viewGeneration = generation;
        emit viewChanged();
    }
    if (m_quickWanted)
        startQuick();
    reportBusy();
}

void Preparation::startRefine()
{
    if (m_refineRunning) {
        m_refineWanted = true;
        return;
    }
    m_refineRunning = true;
    m_refineWanted = false;
    const quint64 generation = m_generation;
    runInPool<PreparedView>(
        this, [path = m_path, settings = m_settings] { return refinedView(path, settings); },
        [this, generation](const PreparedView &view) { refineDone(generation, view); });
}

void Preparation::refineDone(quint64 generation, const PreparedView &view)
{
    m_refineRunning = false;
    if (generation == m_generation) {
        m_view = view;
        m_viewGeneration = generation;
        if (view.error.isEmpty()) {
            m_palette = view.image.palette;
            // The picture's own choice becomes the operator's starting point.
            if (m_settings.mode == FitMode::Auto) {
                m_settings.mode = view.plan.mode;
                if (view.plan.mode == FitMode::Cover)
                    m_settings.frame = m_source.size.isEmpty()
                                           ? view.plan.window
                                           : insidePicture(view.plan.window, m_source.size);
            }
        }
        emit viewChanged();
    }
    if (m_refineWanted)
        startRefine();
    reportBusy();
}

void Preparation::reportBusy()
{
    const bool now = busy();
    if (now != m_wasBusy) {
        m_wasBusy = now;
        emit busyChanged(now);
    }
}
