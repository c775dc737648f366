/*
 * Reads a picture from a path and returns it fitted to the frame, together with the plan used and
 * a second rendering, independent, made from the same window and target. readFitted looks at the
 * first bytes and sends an SVG to fitSvg, which draws it at the sizes it needs; other pictures are
 * decoded once and resampled twice. In both cases planFit works on a raster that may differ in
 * scale from the picture, so the crop is converted to that raster's pixels first. Failures come
 * back as a result with error set.
 */
#include "fitted_source.h"

#include "svg_reader.h"

#include <QFile>
#include <QFileInfo>

namespace {

// usage marks a mistake in the request, here a crop that does not fit the picture, as opposed to a
// problem with the file.
FittedSource failed(const QString &path, const QString &why, bool usage = false)
{
    FittedSource result;
    result.error = path + QStringLiteral(": ") + why;
    result.usageError = usage;
    return result;
}

// How many times the frame the reference is drawn before it is averaged.
constexpr int kReferenceSupersampling = 4;
// The long side of the raster an SVG is judged on (graphic or not, where its
// detail is).
constexpr double kSvgAnalysisSide = 384;

FittedSource fitSvg(const QString &path, QSize frame, const FitRequest &request)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(path, QStringLiteral("sem permissão de leitura"));
    if (file.size() > kMaxSvgBytes)
        return failed(path, QStringLiteral("o SVG tem mais de %1 MiB").arg(kMaxSvgBytes / (1024 * 1024)));
    // The read is bounded as well as the size check above, since the file can grow between the
    // two.
    const SvgDocument svg = parseSvg(file.read(kMaxSvgBytes + 1));
    if (!svg.error.isEmpty())
        return failed(path, svg.error);
    if (request.crop)
        if (const QString wrong = checkCrop(*request.crop, svg.size); !wrong.isEmpty())
            return failed(path, wrong, true);

    // Judged on a raster of the whole picture, planned there, and the plan
    // scaled back to the picture's own units.
    const double k = kSvgAnalysisSide / std::max(svg.size.width(), svg.size.height());
    const QSize analysisSize(std::max(1, int(std::lround(svg.size.width() * k))),
                             std::max(1, int(std::lround(svg.size.height() * k))));
    const QImage analysis =
        renderSvg(svg, QRectF(QPointF(0, 0), svg.size), QRect(QPoint(0, 0), analysisSize), analysisSize);
    if (analysis.isNull())
        return failed(path, QStringLiteral("o SVG não pôde ser desenhado"));
    FitRequest scaled = request;
    if (request.crop)
        scaled.crop = QRectF(request.crop->x() * k, request.crop->y() * k, request.crop->width() * k,
                             request.crop->height() * k);
    FittedSource result;
    result.vector = true;
    result.plan = planFit(analysis, frame, scaled);
    // Only the window is in raster pixels and needs dividing by k: at k = 0.2, an x of 38.4
    // becomes 192. The target is already in frame pixels.
    const QRectF w = result.plan.window;
    result.plan.window = QRectF(w.x() / k, w.y() / k, w.width() / k, w.height() / k);

    const QRect whole(QPoint(0, 0), frame);
    const QImage drawn = renderSvg(svg, result.plan.window, result.plan.target, frame);
    const QRect target = result.plan.target;
    // Target and frame grow by the same factor, so the picture keeps its place and each frame
    // pixel is later the average of 4 x 4 drawn ones.
    const QRect big(target.x() * kReferenceSupersampling, target.y() * kReferenceSupersampling,
                    target.width() * kReferenceSupersampling, target.height() * kReferenceSupersampling);
    const QImage fine =
        renderSvg(svg, result.plan.window, big, frame * kReferenceSupersampling);
    if (drawn.isNull() || fine.isNull())
        return failed(path, QStringLiteral("o SVG não pôde ser desenhado"));
    // Window and target are both the whole frame, so nothing is scaled here: the call only
    // composes the drawing over the background.
    result.fitted = fitWindow(drawn, QRectF(whole), whole, frame, request.background, Resample::Stored);
    result.independent = fitWindow(fine, QRectF(QPointF(0, 0), QSizeF(frame * kReferenceSupersampling)),
                                   whole, frame, request.background, Resample::Stored);
    return result;
}

} // namespace

FittedSource readFitted(const QString &path, QSize frame, const FitRequest &request, qint64 maxPixels)
{
    {
        // An unreadable path is not reported here but falls through to readSourcePicture, whose
        // error is used. The inner scope closes this handle before that reader runs.
        QFile file(path);
        const QFileInfo info(path);
        if (info.isFile() && info.isReadable() && file.open(QIODevice::ReadOnly) &&
            looksLikeSvg(file.read(256)))
            return fitSvg(path, frame, request);
    }
    const SourcePicture source =
        readSourcePicture(path, frame, request.mode, maxPixels, request.crop);
    // Cuts the length of the path and its separator off the front, because failed puts them there
    // again.
    if (source.image.isNull())
        return failed(path, source.error.mid(path.size() + 2));

    FitRequest scaled = request;
    if (request.crop) {
        if (const QString wrong = checkCrop(*request.crop, QSizeF(source.fullSize)); !wrong.isEmpty())
            return failed(path, wrong, true);
        // The decoder may have read the picture at a reduced scale.
        const double kx = double(source.image.width()) / source.fullSize.width();
        const double ky = double(source.image.height()) / source.fullSize.height();
        scaled.crop = QRectF(request.crop->x() * kx, request.crop->y() * ky,
                             request.crop->width() * kx, request.crop->height() * ky);
    }
    FittedSource result;
    result.plan = planFit(source.image, frame, scaled);
    result.fitted = fitWindow(source.image, result.plan.window, result.plan.target, frame,
                              request.background, result.plan.resample);
    // Averages the stored values whatever resampling the plan chose.
    result.independent = fitWindow(source.image, result.plan.window, result.plan.target, frame,
                                   request.background, Resample::Stored);
    return result;
}
