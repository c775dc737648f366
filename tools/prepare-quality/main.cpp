// prepare-quality: the figures of docs/performance.md for a picture made for
// the device by any tool.
//   prepare-quality fit IN FITTED.png [cover|contain|stretch]
//       IN fitted to 342 x 134 as displayctl prepare fits it, as an RGB PNG.
//   prepare-quality compare FITTED.png PICTURE.png
//       Mean CIEDE2000 of PICTURE against FITTED, per pixel and blurred, in
//       its own file and on the device (PICTURE through the window's decoder
//       and the device's conversion), on one line:
//       "FILE_PER_PIXEL FILE_BLURRED DEVICE_PER_PIXEL DEVICE_BLURRED COLOURS".
//   prepare-quality device PICTURE.png SHOWN.png
//       What the device shows for PICTURE, as an RGB PNG.
//   prepare-quality traits IN
//       What fit auto sees in IN: "TRANSPARENT_BORDER DOMINANT_SHARE
//       FLAT_SHARE TWO_TONE GRAPHIC WIDTH HEIGHT".
//   prepare-quality reduce FITTED.png OUT.png LEVEL
//       What displayctl prepare makes of FITTED with the dithering level
//       LEVEL (0 to 1), to measure other levels than the chosen one.
#include "fit.h"
#include "image_generator.h"
#include "png_output.h"
#include "prepare.h"
#include "protocol.h"
#include "quality.h"
#include "render.h"
#include "source_reader.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdio>
#include <set>

namespace {

RgbImage rgbOf(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    RgbImage out(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(image.constScanLine(y), std::size_t(image.width()) * 3, out.at(0, y));
    return out;
}

QImage qimageOf(const RgbImage &picture)
{
    QImage image(picture.width, picture.height, QImage::Format_RGB888);
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.at(0, y), std::size_t(picture.width) * 3, image.scanLine(y));
    return image;
}

// The device's view of the file, decoded as the window decodes it.
bool deviceViewOf(const char *path, RgbImage *shown)
{
    const GeneratedImage generated = generateTransferImage(path);
    if (!generated.ok) {
        std::fprintf(stderr, "prepare-quality: %s: %s\n", path, generated.error.c_str());
        return false;
    }
    const std::vector<std::uint8_t> bgra = renderTransferImage(generated.bytes);
    *shown = RgbImage(protocol::kImageWidth, protocol::kImageHeight);
    for (std::size_t i = 0; i < shown->pixelCount(); ++i) {
        shown->pixels[3 * i] = bgra[4 * i + 2];
        shown->pixels[3 * i + 1] = bgra[4 * i + 1];
        shown->pixels[3 * i + 2] = bgra[4 * i];
    }
    return true;
}

std::size_t colourCount(const RgbImage &picture)
{
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < picture.pixelCount(); ++i) {
        const std::uint8_t *p = picture.pixels.data() + 3 * i;
        colours.insert(std::uint32_t(p[0] << 16 | p[1] << 8 | p[2]));
    }
    return colours.size();
}

int fit(const QStringList &args)
{
    FitMode mode = FitMode::Cover;
    if (args.size() > 2 && args[2] == QStringLiteral("contain"))
        mode = FitMode::Contain;
    else if (args.size() > 2 && args[2] == QStringLiteral("stretch"))
        mode = FitMode::Stretch;
    const QSize frame(protocol::kImageWidth, protocol::kImageHeight);
    const SourcePicture source = readSourcePicture(args[0], frame, mode);
    if (source.image.isNull()) {
        std::fprintf(stderr, "prepare-quality: %s\n", qPrintable(source.error));
        return 1;
    }
    return qimageOf(fitPicture(source.image, frame, mode, Qt::black)).save(args[1], "png") ? 0 : 1;
}

// What the automatic choices see in a picture, on one line:
// "TRANSPARENT_BORDER DOMINANT_SHARE FLAT_SHARE TWO_TONE GRAPHIC WIDTH HEIGHT".
int traits(const QStringList &args)
{
    const SourcePicture source = readSourcePicture(
        args[0], QSize(protocol::kImageWidth, protocol::kImageHeight), FitMode::Auto);
    if (source.image.isNull()) {
        std::fprintf(stderr, "prepare-quality: %s\n", qPrintable(source.error));
        return 1;
    }
    const PictureTraits t = pictureTraits(source.image);
    std::printf("%d %.3f %.3f %d %d %d %d\n", int(t.transparentBorder), t.dominantShare, t.flatShare,
                int(t.twoTone), int(t.graphic()), source.fullSize.width(), source.fullSize.height());
    return 0;
}

int compare(const QStringList &args)
{
    const QImage reference(args[0]), picture(args[1]);
    if (reference.isNull() || picture.isNull() || reference.size() != picture.size()) {
        std::fprintf(stderr, "prepare-quality: cannot compare %s with %s\n", qPrintable(args[0]),
                     qPrintable(args[1]));
        return 1;
    }
    const RgbImage fitted = rgbOf(reference), own = rgbOf(picture);
    RgbImage shown;
    if (!deviceViewOf(qPrintable(args[1]), &shown))
        return 1;
    const Difference inFile = difference(fitted, own), onDevice = difference(fitted, shown);
    std::printf("%.3f %.3f %.3f %.3f %zu\n", inFile.perPixel, inFile.blurred, onDevice.perPixel,
                onDevice.blurred, colourCount(own));
    return 0;
}

int device(const QStringList &args)
{
    RgbImage shown;
    if (!deviceViewOf(qPrintable(args[0]), &shown))
        return 1;
    return qimageOf(shown).save(args[1], "png") ? 0 : 1;
}

int reduce(const QStringList &args)
{
    const QImage fitted(args[0]);
    if (fitted.isNull())
        return 1;
    const IndexedImage reduced = reduceForDevice(rgbOf(fitted), args[2].toFloat());
    QString error;
    if (reduced.indices.empty() || !writeIndexedPng(reduced, args[1], &error)) {
        std::fprintf(stderr, "prepare-quality: %s: %s\n", qPrintable(args[1]), qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 3 && args[0] == QStringLiteral("fit"))
        return fit(args.mid(1));
    if (args.size() == 3 && args[0] == QStringLiteral("compare"))
        return compare(args.mid(1));
    if (args.size() == 2 && args[0] == QStringLiteral("traits"))
        return traits(args.mid(1));
    if (args.size() == 3 && args[0] == QStringLiteral("device"))
        return device(args.mid(1));
    if (args.size() == 4 && args[0] == QStringLiteral("reduce"))
        return reduce(args.mid(1));
    std::fputs("usage: prepare-quality fit IN FITTED.png [cover|contain|stretch]\n"
               "       prepare-quality reduce FITTED.png OUT.png LEVEL\n"
               "       prepare-quality compare FITTED.png PICTURE.png\n"
               "       prepare-quality device PICTURE.png SHOWN.png\n"
               "       prepare-quality traits IN\n",
               stderr);
    return 2;
}
