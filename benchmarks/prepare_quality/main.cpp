// prepare-quality: the figures of docs/performance.md for a picture made for
// the device by any tool.
//   prepare-quality fit IN FITTED.png [MODE [RESAMPLE [INDEPENDENT.png]]]
//       IN fitted to 342 x 134 as displayctl prepare fits it (--fit MODE,
//       --resample RESAMPLE, auto and srgb unless given), as an RGB PNG; with
//       INDEPENDENT.png also the same window averaged in stored values.
//   prepare-quality window IN [MODE [content|center]]
//       The window of IN that the fit keeps (--fit MODE, cover unless given;
//       placed by content unless center is given), in IN's pixels: "X Y W H".
//   prepare-quality lines
//       The contrast a thin dark line keeps when shrunk 3 times, for each
//       resampling.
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
//   prepare-quality rings FITTED.png PICTURE.png [SIGMA]
//       The contour rings of PICTURE on the device: mean and 99th percentile
//       of CIEDE2000 after a blur of sigma 2 (or SIGMA; 0 for none),
//       "MEAN P99".
//   prepare-quality make sky OUT.png
//       A smooth gradient with a bright sun, 342 x 134, to measure rings on.
//   prepare-quality make text|text2x OUT.png
//       Lines of 10 to 14 pixel text in two colours, 342 x 134, or drawn at
//       twice that size.
//   prepare-quality reduce FITTED.png OUT.png LEVEL [SMOOTH_LEVEL]
//       What displayctl prepare makes of FITTED with the dithering level
//       LEVEL (0 to 1) in texture and SMOOTH_LEVEL in smooth gradients (the
//       chosen one unless given; -1 for LEVEL everywhere), to measure other
//       levels than the chosen ones.
#include "fit.h"
#include "fitted_source.h"
#include "image_generator.h"
#include "png_output.h"
#include "prepare.h"
#include "protocol.h"
#include "quality.h"
#include "refusal_words.h"
#include "render.h"
#include "source_reader.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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
        std::fprintf(stderr, "prepare-quality: %s: refused (%d)\n", path, int(generated.refusal));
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
    FitRequest request;
    const QString mode = args.value(2, QStringLiteral("auto"));
    request.mode = mode == QStringLiteral("cover")     ? FitMode::Cover
                   : mode == QStringLiteral("contain") ? FitMode::Contain
                   : mode == QStringLiteral("stretch") ? FitMode::Stretch
                                                       : FitMode::Auto;
    const QString resample = args.value(3, QStringLiteral("srgb"));
    request.resample = resample == QStringLiteral("linear")     ? Resample::Linear
                       : resample == QStringLiteral("srgb")     ? Resample::Stored
                       : resample == QStringLiteral("mitchell") ? Resample::Mitchell
                                                                : Resample::Stored;
    const QSize frame(protocol::kImageWidth, protocol::kImageHeight);
    const FittedSource source = readFitted(args[0], frame, request);
    if (!source.error.isEmpty()) {
        std::fprintf(stderr, "prepare-quality: %s\n", qPrintable(refusalWords(source.error)));
        return 1;
    }
    if (args.size() > 4 && !qimageOf(source.independent).save(args[4], "png"))
        return 1;
    return qimageOf(source.fitted).save(args[1], "png") ? 0 : 1;
}

int window(const QStringList &args)
{
    QImage source(args[0]);
    if (source.isNull()) {
        std::fprintf(stderr, "prepare-quality: %s: unreadable\n", qPrintable(args[0]));
        return 1;
    }
    source.convertTo(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    FitRequest request;
    const QString mode = args.value(1, QStringLiteral("cover"));
    request.mode = mode == QStringLiteral("auto")      ? FitMode::Auto
                   : mode == QStringLiteral("contain") ? FitMode::Contain
                   : mode == QStringLiteral("stretch") ? FitMode::Stretch
                                                       : FitMode::Cover;
    if (args.size() > 2 && args[2] != QStringLiteral("content")) {
        if (args[2] != QStringLiteral("center")) {
            std::fprintf(stderr, "prepare-quality: gravity is content or center\n");
            return 2;
        }
        request.gravity = Gravity::Center;
    }
    const FitPlan plan =
        planFit(source, QSize(protocol::kImageWidth, protocol::kImageHeight), request);
    std::printf("%.0f %.0f %.0f %.0f\n", plan.window.x(), plan.window.y(), plan.window.width(),
                plan.window.height());
    return 0;
}

// A dark line (0) of 1 to 3 pixels on a light background (255), across a
// picture shrunk 3 times, at each of the 3 phases against the output grid:
// the contrast left (255 less the darkest output pixel) by each resampling,
// and its share of what averaging the stored values leaves.
int lines()
{
    const QSize frame(protocol::kImageWidth, protocol::kImageHeight);
    const struct {
        const char *name;
        Resample resample;
    } methods[] = {
        {"srgb", Resample::Stored}, {"linear", Resample::Linear}, {"mitchell", Resample::Mitchell}};
    std::printf("width phase  srgb  linear (share)  mitchell (share)\n");
    for (int width = 1; width <= 3; ++width)
        for (int phase = 0; phase < 3; ++phase) {
            QImage source(frame.width() * 3, frame.height() * 3, QImage::Format_RGB32);
            source.fill(qRgb(255, 255, 255));
            const int x0 = 3 * 100 + phase;
            for (int y = 0; y < source.height(); ++y)
                for (int x = x0; x < x0 + width; ++x)
                    source.setPixel(x, y, qRgb(0, 0, 0));
            int contrast[3];
            for (int m = 0; m < 3; ++m) {
                const RgbImage out =
                    fitWindow(source, QRectF(source.rect()), QRect(QPoint(0, 0), frame), frame,
                              Qt::white, methods[m].resample);
                int darkest = 255;
                for (int x = 90; x < 115; ++x)
                    darkest = std::min<int>(darkest, out.at(x, 67)[1]);
                contrast[m] = 255 - darkest;
            }
            std::printf("%5d %5d  %4d  %6d (%3.0f %%)  %8d (%3.0f %%)\n", width, phase, contrast[0],
                        contrast[1], 100.0 * contrast[1] / contrast[0], contrast[2],
                        100.0 * contrast[2] / contrast[0]);
        }
    return 0;
}

// What the automatic choices see in a picture, on one line:
// "TRANSPARENT_BORDER DOMINANT_SHARE FLAT_SHARE TWO_TONE GRAPHIC WIDTH HEIGHT".
int traits(const QStringList &args)
{
    const SourcePicture source = readSourcePicture(
        args[0], QSize(protocol::kImageWidth, protocol::kImageHeight), FitMode::Auto);
    if (source.image.isNull()) {
        std::fprintf(stderr, "prepare-quality: %s\n", qPrintable(refusalWords(source.error)));
        return 1;
    }
    const PictureTraits t = pictureTraits(source.image);
    std::printf("%d %.3f %.3f %d %d %d %d\n", int(t.transparentBorder), t.dominantShare,
                t.flatShare, int(t.twoTone), int(t.graphic()), source.fullSize.width(),
                source.fullSize.height());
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

// The contour rings of PICTURE against FITTED on the device: the mean and
// 99th percentile of CIEDE2000 after a blur of 2 pixels, "MEAN P99".
int rings(const QStringList &args)
{
    const QImage reference(args[0]);
    if (reference.isNull() ||
        reference.size() != QSize(protocol::kImageWidth, protocol::kImageHeight))
        return 1;
    RgbImage shown;
    if (!deviceViewOf(qPrintable(args[1]), &shown))
        return 1;
    const Spread spread =
        blurredSpread(rgbOf(reference), shown, args.size() > 2 ? args[2].toFloat() : 2.0f);
    std::printf("%.3f %.3f\n", spread.mean, spread.p99);
    return 0;
}

// Test pictures of 342 x 134 that no photo collection has: "sky", a smooth
// evening gradient with a bright sun and its glow; "logo", flat colours on
// transparency (with antialiased edges); "lineart", thin dark lines and
// boxes on white at three times the frame's size.
int make(const QStringList &args)
{
    const int w = protocol::kImageWidth, h = protocol::kImageHeight;
    if (args[0] == QStringLiteral("sky")) {
        QImage sky(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double t = double(y) / (h - 1);
                const double dx = x - 240.0, dy = y - 50.0;
                const double r2 = dx * dx + dy * dy;
                const double glow = std::exp(-r2 / (2 * 40.0 * 40.0));
                const double sun = r2 < 12 * 12 ? 1.0 : 0.0;
                const auto mix = [&](double top, double bottom, double lit) {
                    const double base = top + (bottom - top) * t;
                    return int(std::lround(
                        std::clamp(base + (lit - base) * std::max(glow * 0.85, sun), 0.0, 255.0)));
                };
                sky.setPixel(x, y, qRgb(mix(40, 235, 255), mix(60, 150, 250), mix(120, 110, 225)));
            }
        return sky.save(args[1], "png") ? 0 : 1;
    }
    // "text" and "text2x": four lines of 10 to 14 pixel text, dark blue and
    // dark red on a pale yellow, at the frame's size or drawn twice as large
    // (684 x 268) for prepare to shrink.
    if (args[0] == QStringLiteral("text") || args[0] == QStringLiteral("text2x")) {
        const int scale = args[0] == QStringLiteral("text2x") ? 2 : 1;
        QImage panel(w * scale, h * scale, QImage::Format_RGB32);
        panel.fill(qRgb(250, 246, 220));
        QPainter painter(&panel);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const struct {
            int pixels;
            QRgb colour;
            const char *text;
        } lines[] = {{14, qRgb(20, 40, 120), "Entrada 3: bomba ligada"},
                     {13, qRgb(150, 20, 20), "Pressao 4,25 bar - ALARME"},
                     {12, qRgb(20, 40, 120), "Temperatura do motor 71 graus"},
                     {11, qRgb(150, 20, 20), "Proxima revisao em 12 dias"},
                     {10, qRgb(20, 40, 120), "Modbus RTU endereco 17, 9600 baud"}};
        int y = 4 * scale;
        for (const auto &line : lines) {
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPixelSize(line.pixels * scale);
            painter.setFont(font);
            painter.setPen(QColor(line.colour));
            y += (line.pixels + 9) * scale;
            painter.drawText(6 * scale, y, QString::fromLatin1(line.text));
        }
        painter.end();
        return panel.save(args[1], "png") ? 0 : 1;
    }
    return 2;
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
    const IndexedImage reduced =
        reduceForDevice(rgbOf(fitted), args[2].toFloat(), nullptr,
                        args.size() > 3 ? args[3].toFloat() : kSmoothDitheringLevel);
    if (reduced.indices.empty())
        return 1;
    if (const PngWritten written = writeIndexedPng(reduced, args[1]); !written.ok()) {
        std::fprintf(stderr, "prepare-quality: %s: %s\n", qPrintable(args[1]),
                     written.encoded ? std::strerror(written.systemError) : "PNG not encoded");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Text (of an SVG, of the test pictures) needs Qt's fonts; no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg && type != QtInfoMsg && type != QtWarningMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 1 && args[0] == QStringLiteral("lines"))
        return lines();
    if (args.size() >= 2 && args[0] == QStringLiteral("window"))
        return window(args.mid(1));
    if (args.size() >= 3 && args[0] == QStringLiteral("fit"))
        return fit(args.mid(1));
    if (args.size() == 3 && args[0] == QStringLiteral("compare"))
        return compare(args.mid(1));
    if ((args.size() == 3 || args.size() == 4) && args[0] == QStringLiteral("rings"))
        return rings(args.mid(1));
    if (args.size() == 3 && args[0] == QStringLiteral("make"))
        return make(args.mid(1));
    if (args.size() == 2 && args[0] == QStringLiteral("traits"))
        return traits(args.mid(1));
    if (args.size() == 3 && args[0] == QStringLiteral("device"))
        return device(args.mid(1));
    if ((args.size() == 4 || args.size() == 5) && args[0] == QStringLiteral("reduce"))
        return reduce(args.mid(1));
    std::fputs("usage: prepare-quality window IN [auto|cover|contain|stretch [content|center]]\n"
               "       prepare-quality fit IN FITTED.png [auto|cover|contain|stretch "
               "[srgb|linear|mitchell [INDEPENDENT.png]]]\n"
               "       prepare-quality lines\n"
               "       prepare-quality reduce FITTED.png OUT.png LEVEL [SMOOTH_LEVEL]\n"
               "       prepare-quality compare FITTED.png PICTURE.png\n"
               "       prepare-quality device PICTURE.png SHOWN.png\n"
               "       prepare-quality traits IN\n"
               "       prepare-quality rings FITTED.png PICTURE.png [SIGMA]\n"
               "       prepare-quality make sky|text|text2x OUT.png\n",
               stderr);
    return 2;
}
