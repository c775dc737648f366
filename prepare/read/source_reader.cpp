#include "source_reader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace {

SourcePicture refused(Refusal why)
{
    return {QImage(), QSize(), std::move(why)};
}

// The largest reduction of 1, 1/2, 1/4 or 1/8 (what a JPEG decoder does
// inside its DCT) that keeps at least two source pixels for each frame pixel.
int reductionFor(QSize upright, QSize frame, FitMode mode, const std::optional<QRectF> &crop)
{
    // Cover needs the most source pixels of the modes that auto chooses from.
    const QSize used =
        crop && crop->isValid() ? crop->size().toSize().expandedTo(QSize(1, 1)) : upright;
    const FitGeometry g = fitGeometry(used, frame, mode == FitMode::Auto ? FitMode::Cover : mode);
    const double perPixel =
        std::min(g.sourceWidth / g.target.width(), g.sourceHeight / g.target.height());
    int reduction = 1;
    while (reduction < 8 && perPixel / (reduction * 2) >= 2.0)
        reduction *= 2;
    return reduction;
}

Refusal tooLarge(QSize size, qint64 maxPixels)
{
    return refusal(RefusalReason::TooManyPixels, size.width(), size.height(),
                   maxPixels / 1'000'000);
}

// The first warning a decoder gives while it reads: libjpeg's "premature end
// of data", libtiff's complaints and the like come as Qt warnings, and the
// reader still reports success with the missing part filled in.
class DecoderComplaints {
public:
    DecoderComplaints() { s_previous = qInstallMessageHandler(&DecoderComplaints::handle); }
    ~DecoderComplaints()
    {
        qInstallMessageHandler(s_previous);
        s_first.clear();
    }
    DecoderComplaints(const DecoderComplaints &) = delete;
    DecoderComplaints &operator=(const DecoderComplaints &) = delete;
    QString first() const { return s_first; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Stray bytes between two JPEG segments (some cameras and editors
        // leave them) are skipped by libjpeg with every pixel intact.
        if (message.contains(QStringLiteral("extraneous bytes before marker")))
            return;
        if (type != QtDebugMsg && type != QtInfoMsg && s_first.isEmpty())
            s_first = message.trimmed();
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QString s_first;
};

} // namespace

Refusal sizeRefusal(const QByteArray &format, QSize size, qint64 maxPixels, bool decodedWhole)
{
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > maxPixels)
        return tooLarge(size, maxPixels);
    if (size.width() > kMaxSourceSide || size.height() > kMaxSourceSide)
        return refusal(RefusalReason::SideTooLong, size.width(), size.height(), kMaxSourceSide);
    const bool jpeg = format == "jpeg" || format == "jpg";
    if (decodedWhole && !jpeg && pixels > std::min(maxPixels, kMaxWholeDecodePixels))
        return refusal(RefusalReason::OverBudgetWhole, QString::fromLatin1(format.toUpper()),
                       size.width(), size.height(),
                       std::min(maxPixels, kMaxWholeDecodePixels) / 1'000'000);
    return {};
}

SourcePicture readSourcePicture(const QString &path, QSize frame, FitMode mode, qint64 maxPixels,
                                std::optional<QRectF> crop)
{
    const QFileInfo info(path);
    if (const RefusalReason why = pathRefusal(info); why != RefusalReason::None)
        return refused(about(path, refusal(why)));
    if (!info.isFile())
        return refused(about(path, refusal(RefusalReason::NotRegularFile)));
    if (info.size() == 0)
        return refused(about(path, refusal(RefusalReason::EmptyFile)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(about(path, refusal(RefusalReason::SystemReason, file.errorString())));
    const QByteArray bytes = file.readAll();
    SourcePicture picture =
        readSourceBytes(bytes, info.suffix().toLower().toLatin1(), frame, mode, maxPixels, crop);
    if (picture.image.isNull())
        picture.error.file = path;
    return picture;
}

SourcePicture readSourceBytes(const QByteArray &bytes, const QByteArray &formatHint, QSize frame,
                              FitMode mode, qint64 maxPixels, std::optional<QRectF> crop)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, formatHint);
    // Scaled with the pixel limit, so that a header that understates the
    // picture (Qt's GIF reader gives the first frame's size, the decoder fills
    // the whole canvas) still can't make the decoder fill memory or time.
    reader.setAllocationLimit(
        int(std::max<qint64>(8, qint64(kDecodeAllocationLimitMiB) * maxPixels / kMaxSourcePixels)));
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return refused(refusal(RefusalReason::UnreadableFormat));
    // Qt SVG's image plugin would draw SVG without the checks of our own
    // reader; compressed SVG is not read at all.
    if (reader.format() == "svgz")
        return refused(refusal(RefusalReason::SvgzNotRead));
    if (reader.format().startsWith("svg"))
        return refused(refusal(RefusalReason::SvgOwnReader));

    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return refused(refusal(RefusalReason::NoPixels));
    // The format is the name it was found by: "jpg" from a file's suffix.
    const bool jpeg = reader.format() == "jpeg" || reader.format() == "jpg";
    if (Refusal why = sizeRefusal(reader.format(), stored, maxPixels); !why.isEmpty())
        return refused(std::move(why));
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize upright = turned ? stored.transposed() : stored;
    if (jpeg && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const int reduction = reductionFor(upright, frame, mode, crop);
        if (reduction > 1)
            reader.setScaledSize(QSize((stored.width() + reduction - 1) / reduction,
                                       (stored.height() + reduction - 1) / reduction));
    }

    QImage image;
    QString complaint;
    bool read = false;
    {
        const DecoderComplaints complaints;
        read = reader.read(&image) && !image.isNull();
        complaint = complaints.first();
    }
    // Qt says so when the allocation limit or the memory runs out.
    if (complaint.contains(QStringLiteral("allocation limit")) ||
        complaint.contains(QStringLiteral("out of memory")))
        return refused(refusal(RefusalReason::OverBudget));
    if (!read || !complaint.isEmpty())
        return refused(refusal(RefusalReason::NotDecoded,
                               complaint.isEmpty() ? reader.errorString() : complaint));
    if (qint64(image.width()) * image.height() > maxPixels)
        return refused(tooLarge(image.size(), maxPixels));
    // A header that understated the picture: its decoded size is the size.
    const QSize full =
        image.size() == upright || reader.scaledSize().isValid() ? upright : image.size();
    return {image, full, Refusal()};
}
