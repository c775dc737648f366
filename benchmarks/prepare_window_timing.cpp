// How soon the preparation window shows the device's screen: the first view
// of a 12-megapixel JPEG after it is opened, and the quick view after each
// change of the fit or of the frame, as the operator waits for them (wall
// time, the window's event loop running). Prints medians; docs/performance.md
// keeps the figures.
//   prepare_window_timing [RUNS] [PICTURE]
// Without PICTURE, a 4000 x 3000 photo-like JPEG is made in a temporary folder.
#include "preparation.h"
#include "prepare_dialogs.h"
#include "prepare_window.h"
#include "sandbox.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

class NoDialogs : public PrepareDialogs {
public:
    QString saveFileName(QWidget *, const QString &) override { return {}; }
    QString openFileName(QWidget *, const QString &) override { return {}; }
    std::optional<QColor> colour(QWidget *, QColor) override { return std::nullopt; }
    void message(QWidget *, const QString &) override {}
};

// Smooth light with fine texture, like a photo: JPEG neither compresses it
// to nothing nor blows it up.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const int grain = int((x * 7919u + y * 104729u) % 23) - 11;
            line[x] = qRgb(std::clamp(int(200 * u + 40 * std::sin(30 * v)) + grain, 0, 255),
                           std::clamp(int(180 * v + 50 * std::cos(20 * u)) + grain, 0, 255),
                           std::clamp(int(120 + 100 * std::sin(8 * u + 6 * v)) + grain, 0, 255));
        }
    }
    return image;
}

// Runs the event loop until done() holds; the milliseconds it took, or -1.
double waitFor(const std::function<bool()> &done, const QElapsedTimer &since)
{
    while (!done()) {
        if (since.elapsed() > 60000)
            return -1;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return double(since.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void print(const char *what, const std::vector<double> &values)
{
    std::printf("%-58s median %7.1f ms  (min %.1f, max %.1f, %zu runs)\n", what, median(values),
                *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()), values.size());
}

} // namespace

int main(int argc, char **argv)
{
    if (const auto status = runDecodeChildIfAsked(argc, argv))
        return *status;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir dir;
    QString picture = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (picture.isEmpty()) {
        picture = dir.filePath(QStringLiteral("photo-12mp.jpg"));
        QImageWriter writer(picture, "jpeg");
        writer.setQuality(90);
        if (!writer.write(photo(4000, 3000))) {
            std::fprintf(stderr, "prepare_window_timing: could not write the photo\n");
            return 1;
        }
    }
    std::printf("picture: %s\n", qPrintable(picture));

    std::vector<double> firstView, firstRefined, quickFit, quickFrame, refinedFrame;
    NoDialogs dialogs;
    for (int run = 0; run < runs; ++run) {
        PrepareWindow window(dialogs);
        window.show();
        Preparation &preparation = window.preparation();
        QElapsedTimer timer;
        timer.start();
        window.openFile(picture);
        firstView.push_back(
            waitFor([&] { return !preparation.view().deviceView.isNull(); }, timer));
        firstRefined.push_back(
            waitFor([&] { return preparation.settled() && !preparation.busy(); }, timer));

        // A change of fit: the quick view, then wait for the refined one.
        bool quick = false;
        const auto connection = QObject::connect(&preparation, &Preparation::viewChanged, [&] {
            quick = quick || !preparation.view().refined;
        });
        PrepareSettings settings = preparation.settings();
        settings.mode = settings.mode == FitMode::Cover ? FitMode::Contain : FitMode::Cover;
        if (settings.mode == FitMode::Cover)
            settings.frame = QRectF(0, 0, 4000, 4000 * 134.0 / 342);
        timer.restart();
        preparation.setSettings(settings);
        quickFit.push_back(waitFor([&] { return quick; }, timer));
        waitFor([&] { return preparation.settled() && !preparation.busy(); }, timer);

        // A frame moved in cover, as a drag does.
        settings = preparation.settings();
        settings.mode = FitMode::Cover;
        settings.frame = QRectF(0, 400 + run * 10, 4000, 4000 * 134.0 / 342);
        quick = false;
        timer.restart();
        preparation.setSettings(settings);
        quickFrame.push_back(waitFor([&] { return quick; }, timer));
        refinedFrame.push_back(
            waitFor([&] { return preparation.settled() && !preparation.busy(); }, timer));
        QObject::disconnect(connection);
    }
    // The quick view's own work, on this thread with nothing else running.
    std::vector<double> quickAlone;
    {
        const SourcePreview source = readSourcePreview(picture, Qt::black);
        const PreparedView refined = refinedView(picture, PrepareSettings{});
        PrepareSettings settings;
        settings.mode = FitMode::Cover;
        for (int run = 0; run < runs; ++run) {
            settings.frame = QRectF(0, 400 + run * 10, 4000, 4000 * 134.0 / 342);
            QElapsedTimer timer;
            timer.start();
            const PreparedView view = quickView(source, settings, refined.image.palette);
            quickAlone.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    print("open: first device view (quick, from the preview)", firstView);
    print("open: refined device view, can be saved", firstRefined);
    print("change of fit: quick view", quickFit);
    print("frame moved: quick view", quickFrame);
    print("frame moved: refined view", refinedFrame);
    print("quick view's own work (fit, last palette, device view)", quickAlone);
    return 0;
}
