#include "fitted_source.h"

#include "png_stream.h"
#include "svg_reader.h"

#include <QFile>
#include <QFileInfo>

namespace {

FittedSource failed(Refusal why, bool usage = false)
{
    FittedSource result;
    result.error = std::move(why);
    result.usageError = usage;
    return result;
}

// How many times the frame the reference is drawn before it is averaged.
constexpr int kReferenceSupersampling = 4;
// The long side of the raster an SVG is judged on (graphic or not, where its
// detail is).
constexpr double kSvgAnalysisSide = 384;

FittedSource fitSvg(const QByteArray &bytes, QSize frame, const FitRequest &request)
{
    if (bytes.size() > kMaxSvgBytes)
        return failed(refusal(RefusalReason::SvgTooBig, kMaxSvgBytes / (1024 * 1024)));
    const SvgDocument svg = parseSvg(bytes);
    if (!svg.error.isEmpty())
        return failed(svg.error);
    if (request.crop)
        if (Refusal wrong = checkCrop(*request.crop, svg.size); !wrong.isEmpty())
            return failed(std::move(wrong), true);

    // Judged on a raster of the whole picture, planned there, and the plan
    // scaled back to the picture's own units.
    const double k = kSvgAnalysisSide / std::max(svg.size.width(), svg.size.height());
    const QSize analysisSize(std::max(1, int(std::lround(svg.size.width() * k))),
                             std::max(1, int(std::lround(svg.size.height() * k))));
    const QImage analysis = renderSvg(svg, QRectF(QPointF(0, 0), svg.size),
                                      QRect(QPoint(0, 0), analysisSize), analysisSize);
    if (analysis.isNull())
        return failed(refusal(RefusalReason::SvgNotDrawn));
    FitRequest scaled = request;
    if (request.crop)
        scaled.crop = QRectF(request.crop->x() * k, request.crop->y() * k,
                             request.crop->width() * k, request.crop->height() * k);
    FittedSource result;
    result.vector = true;
    result.sourceSize = svg.size;
    result.plan = planFit(analysis, frame, scaled);
    const QRectF w = result.plan.window;
    result.plan.window = QRectF(w.x() / k, w.y() / k, w.width() / k, w.height() / k);

    const QRect whole(QPoint(0, 0), frame);
    const QImage drawn = renderSvg(svg, result.plan.window, result.plan.target, frame);
    // The reference is drawn for the target alone: around it is background.
    const QSize big = result.plan.target.size() * kReferenceSupersampling;
    const QImage fine = renderSvg(svg, result.plan.window, QRect(QPoint(0, 0), big), big);
    if (drawn.isNull() || fine.isNull())
        return failed(refusal(RefusalReason::SvgNotDrawn));
    result.fitted =
        fitWindow(drawn, QRectF(whole), whole, frame, request.background, Resample::Stored);
    result.independent = fitWindow(fine, QRectF(QPointF(0, 0), QSizeF(big)), result.plan.target,
                                   frame, request.background, Resample::Stored);
    return result;
}

} // namespace

FittedSource readFitted(const QString &path, QSize frame, const FitRequest &request,
                        qint64 maxPixels)
{
    const QFileInfo info(path);
    const auto refused = [&path](RefusalReason why) { return failed(about(path, refusal(why))); };
    if (const RefusalReason why = pathRefusal(info); why != RefusalReason::None)
        return refused(why);
    if (!info.isFile())
        return refused(RefusalReason::NotRegularFile);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(RefusalReason::NoReadPermission);
    FittedSource result = fitSourceBytes(file.readAll(), info.suffix().toLower().toLatin1(), frame,
                                         request, maxPixels);
    if (!result.error.isEmpty())
        result.error.file = path;
    return result;
}

FittedSource fitSourceBytes(const QByteArray &bytes, const QByteArray &formatHint, QSize frame,
                            const FitRequest &request, qint64 maxPixels)
{
    if (bytes.isEmpty())
        return failed(refusal(RefusalReason::EmptyFile));
    if (looksLikeSvg(bytes.left(256)))
        return fitSvg(bytes, frame, request);
    if (isSequentialPng(bytes))
        return fitPngByRows(bytes, frame, request, maxPixels);
    return fitWholePicture(bytes, formatHint, frame, request, maxPixels);
}

FittedSource fitWholePicture(const QByteArray &bytes, const QByteArray &formatHint, QSize frame,
                             const FitRequest &request, qint64 maxPixels)
{
    SourcePicture source =
        readSourceBytes(bytes, formatHint, frame, request.mode, maxPixels, request.crop);
    if (source.image.isNull())
        return failed(source.error);
    // The fit reads 32-bit pixels; converted in place where Qt can (a 16-bit
    // picture into its own buffer), so that a large picture is never held twice.
    if (source.image.format() != QImage::Format_RGB32 &&
        source.image.format() != QImage::Format_ARGB32) {
        source.image.convertTo(QImage::Format_ARGB32);
        if (source.image.isNull() || source.image.format() != QImage::Format_ARGB32)
            return failed(refusal(RefusalReason::OverBudget));
    }

    FitRequest scaled = request;
    if (request.crop) {
        if (Refusal wrong = checkCrop(*request.crop, QSizeF(source.fullSize)); !wrong.isEmpty())
            return failed(std::move(wrong), true);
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
    result.independent = fitWindow(source.image, result.plan.window, result.plan.target, frame,
                                   request.background, Resample::Stored);
    // Back in full-size pixels, the units a crop is given in, whatever scale
    // the decoder read the picture at.
    result.sourceSize = QSizeF(source.fullSize);
    const double kx = double(source.fullSize.width()) / source.image.width();
    const double ky = double(source.fullSize.height()) / source.image.height();
    const QRectF w = result.plan.window;
    result.plan.window = QRectF(w.x() * kx, w.y() * ky, w.width() * kx, w.height() * ky);
    return result;
}
