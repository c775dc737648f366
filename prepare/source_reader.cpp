#include "source_reader.h"

#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace {

SourcePicture refused(const QString &path, const QString &why)
{
    return {QImage(), QSize(), path + QStringLiteral(": ") + why};
}

// The largest reduction of 1, 1/2, 1/4 or 1/8 (what a JPEG decoder does
// inside its DCT) that keeps at least two source pixels for each frame pixel.
int reductionFor(QSize upright, QSize frame, FitMode mode, const std::optional<QRectF> &crop)
{
    // Cover needs the most source pixels of the modes that auto chooses from.
    const QSize used = crop && crop->isValid() ? crop->size().toSize().expandedTo(QSize(1, 1)) : upright;
    const FitGeometry g =
        fitGeometry(used, frame, mode == FitMode::Auto ? FitMode::Cover : mode);
    const double perPixel =
        std::min(g.sourceWidth / g.target.width(), g.sourceHeight / g.target.height());
    int reduction = 1;
    while (reduction < 8 && perPixel / (reduction * 2) >= 2.0)
        reduction *= 2;
    return reduction;
}

SourcePicture tooLarge(const QString &path, QSize size, qint64 maxPixels)
{
    return refused(path,
                   QStringLiteral("a imagem tem %1 x %2 pixels; lê-se no máximo %3 megapixels")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(maxPixels / 1'000'000));
}

} // namespace

SourcePicture readSourcePicture(const QString &path, QSize frame, FitMode mode, qint64 maxPixels,
                                std::optional<QRectF> crop)
{
    const QFileInfo info(path);
    if (!info.exists())
        return refused(path, QStringLiteral("arquivo não encontrado"));
    if (info.isDir())
        return refused(path, QStringLiteral("é uma pasta, não uma imagem"));
    if (!info.isReadable())
        return refused(path, QStringLiteral("sem permissão de leitura"));
    if (info.size() == 0)
        return refused(path, QStringLiteral("arquivo vazio"));

    QImageReader reader(path);
    // Scaled with the pixel limit, so that a header that understates the
    // picture (Qt's GIF reader gives the first frame's size, the decoder fills
    // the whole canvas) still can't make the decoder fill memory or time.
    reader.setAllocationLimit(
        int(std::max<qint64>(8, qint64(kDecodeAllocationLimitMiB) * maxPixels / kMaxSourcePixels)));
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return refused(path, QStringLiteral("não é uma imagem num formato legível"));
    // Qt SVG's image plugin would draw SVG without the checks of our own
    // reader; compressed SVG is not read at all.
    if (reader.format() == "svgz")
        return refused(path, QStringLiteral("SVG comprimido (svgz) não é lido: descomprima-o "
                                            "antes com gunzip"));
    if (reader.format().startsWith("svg"))
        return refused(path, QStringLiteral("SVG é lido pelo seu próprio leitor"));

    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return refused(path, QStringLiteral("a imagem não tem pixels"));
    if (qint64(stored.width()) * stored.height() > maxPixels)
        return tooLarge(path, stored, maxPixels);

    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize upright = turned ? stored.transposed() : stored;
    if (reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const int reduction = reductionFor(upright, frame, mode, crop);
        if (reduction > 1)
            reader.setScaledSize(QSize((stored.width() + reduction - 1) / reduction,
                                       (stored.height() + reduction - 1) / reduction));
    }

    QImage image;
    if (!reader.read(&image) || image.isNull())
        return refused(
            path,
            QStringLiteral("a imagem não pôde ser decodificada (%1)").arg(reader.errorString()));
    if (qint64(image.width()) * image.height() > maxPixels)
        return tooLarge(path, image.size(), maxPixels);
    // A header that understated the picture: its decoded size is the size.
    const QSize full = image.size() == upright || reader.scaledSize().isValid() ? upright : image.size();
    return {image, full, QString()};
}
