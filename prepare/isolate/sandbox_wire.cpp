/*
 * Packs a fit request and its outcome into byte arrays and unpacks them again. A result opens with
 * a tag byte that tells a picture, with its plan and two images, from a refusal. Each decoder
 * reads the fields in the order and widths its encoder writes them, so the two must change
 * together. Stream status and ranges are tested before a number becomes an enum, and input that
 * fails makes the decoder return false.
 */
#include "sandbox_wire.h"

#include "sandbox.h"

#include <QColor>
#include <QDataStream>
#include <QIODevice>

#include <cstring>

namespace decode_child {

namespace {

void writeImage(QDataStream &out, const RgbImage &image)
{
    // fromRawData borrows the pixels instead of copying them, which holds because the stream takes
    // them within this statement.
    out << qint32(image.width) << qint32(image.height)
        << QByteArray::fromRawData(reinterpret_cast<const char *>(image.pixels.data()),
                                   qsizetype(image.pixels.size()));
}

bool readImage(QDataStream &in, QSize frame, bool mayBeEmpty, RgbImage *image)
{
    qint32 width = 0, height = 0;
    QByteArray pixels;
    in >> width >> height >> pixels;
    if (in.status() != QDataStream::Ok)
        return false;
    // No size and no pixels stand for an absent image; where that is allowed, *image stays as it
    // was.
    if (width == 0 && height == 0 && pixels.isEmpty())
        return mayBeEmpty;
    // Three bytes a pixel: a 342 x 134 frame needs exactly 137,484, so the copy below has a source
    // of known length.
    if (width != frame.width() || height != frame.height() ||
        pixels.size() != qsizetype(width) * height * 3)
        return false;
    *image = RgbImage(width, height);
    std::memcpy(image->pixels.data(), pixels.constData(), image->pixels.size());
    return true;
}

} // namespace

// The parent checks every size it is told.
QByteArray encodeRequest(QSize frame, const FitRequest &request)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // A request without a crop still writes an empty rectangle, so the field count never varies;
    // the flag before it decides.
    out << frame << qint32(request.mode) << qint32(request.gravity) << qint32(request.resample)
        << quint32(request.background.rgb()) << bool(request.crop)
        << request.crop.value_or(QRectF());
    // The stream contains zero bytes, which would end a command-line argument early; hex avoids
    // them at twice the length.
    return bytes.toHex();
}

bool decodeRequest(const QByteArray &hex, QSize *frame, FitRequest *request)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    QDataStream in(bytes);
    qint32 mode = 0, gravity = 0, resample = 0;
    quint32 rgb = 0;
    bool hasCrop = false;
    QRectF crop;
    in >> *frame >> mode >> gravity >> resample >> rgb >> hasCrop >> crop;
    // On failure *frame may already hold what was read, but *request is untouched.
    if (in.status() != QDataStream::Ok || frame->isEmpty() || frame->width() > 4096 ||
        frame->height() > 4096 || mode < qint32(FitMode::Auto) || mode > qint32(FitMode::Stretch) ||
        gravity < qint32(Gravity::Content) || gravity > qint32(Gravity::SouthWest) ||
        resample < qint32(Resample::Stored) || resample > qint32(Resample::Mitchell))
        return false;
    request->mode = FitMode(mode);
    request->gravity = Gravity(gravity);
    request->resample = Resample(resample);
    request->background = QColor::fromRgb(rgb);
    if (hasCrop)
        request->crop = crop;
    return true;
}

QByteArray encodeResult(const FittedSource &result)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    if (result.fitted.pixels.empty())
        return childRefusal(result.error, result.usageError);
    const FitPlan &plan = result.plan;
    out << quint8(kPicture) << qint32(plan.mode) << qint32(plan.resample) << plan.graphic
        << plan.window << plan.target << plan.cutWidth << plan.cutHeight << result.vector
        << result.sourceSize;
    writeImage(out, result.fitted);
    writeImage(out, result.independent);
    return bytes;
}

bool decodeResult(const QByteArray &bytes, QSize frame, FittedSource *result)
{
    QDataStream in(bytes);
    quint8 tag = 0;
    in >> tag;
    // A well-formed refusal also returns true: the caller has to look at result->error.
    if (tag == quint8(kRefusal)) {
        if (!readRefusal(in, &result->error))
            return false;
        in >> result->usageError;
        return in.status() == QDataStream::Ok && in.atEnd();
    }
    if (tag != quint8(kPicture))
        return false;
    qint32 mode = 0, resample = 0;
    FitPlan &plan = result->plan;
    in >> mode >> resample >> plan.graphic >> plan.window >> plan.target >> plan.cutWidth >>
        plan.cutHeight >> result->vector >> result->sourceSize;
    if (in.status() != QDataStream::Ok || mode < qint32(FitMode::Auto) ||
        mode > qint32(FitMode::Stretch) || resample < qint32(Resample::Stored) ||
        resample > qint32(Resample::Mitchell))
        return false;
    plan.mode = FitMode(mode);
    plan.resample = Resample(resample);
    // The order matters, as both calls advance one stream; only the second image may be absent,
    // and leftover bytes fail the whole result.
    return readImage(in, frame, false, &result->fitted) &&
           readImage(in, frame, true, &result->independent) && in.atEnd();
}

} // namespace decode_child

using namespace decode_child;

QByteArray childRefusal(const Refusal &why, bool usageError)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint8(kRefusal);
    writeRefusal(out, why);
    out << usageError;
    return bytes;
}
