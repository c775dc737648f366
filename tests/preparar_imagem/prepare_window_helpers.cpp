/*
 * Builds test pictures, writes them to files, and drives a window by running the event loop and
 * sending it mouse events. A test usually passes photo() through writeImage(), opens the path in
 * the window, and calls settles() after each change, because results arrive only while events are
 * processed.
 */
#include "prepare_window_helpers.h"

#include "device_qimage.h"
#include "image_facts.h"
#include "preparation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QMouseEvent>

#include <cmath>

QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            int r = int(255 * u), g = int(255 * v), b = int(128 + 127 * std::sin(9 * u + 5 * v));
            // Integer division cuts the picture into blocks of 97 x 61 pixels. The block at the
            // origin gives 0 and is altered, and so is the one starting at x = 485, where 485 / 97
            // = 5. The comma keeps both assignments under the if.
            if ((x / 97 + y / 61) % 5 == 0)
                r = 255 - r, b = 40;
            image.setPixel(x, y, qRgb(r, g, b));
        }
    return image;
}

std::string writeImage(const std::string &path, const QImage &image, const char *format)
{
    QImageWriter writer(QString::fromStdString(path), format);
    if (format == QByteArrayLiteral("jpeg"))
        writer.setQuality(92);
    EXPECT_TRUE(writer.write(image)) << path << ": " << writer.errorString().toStdString();
    return path;
}

::testing::AssertionResult settles(PrepareWindow &window, int seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (window.preparation().settled() && !window.preparation().busy())
            return ::testing::AssertionSuccess();
        // An error ends the wait at once with its text instead of running out the time.
        if (!window.preparation().view().error.isEmpty())
            return ::testing::AssertionFailure() << window.preparation().view().error.toStdString();
    }
    return ::testing::AssertionFailure() << "no refined view after " << seconds << " s";
}

void drag(QWidget *widget, QPointF from, QPointF to)
{
    const auto send = [widget](QEvent::Type type, QPointF at, Qt::MouseButton button,
                               Qt::MouseButtons held) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Quarter steps: the fourth move already lands on the end point, so the release adds no
    // distance.
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

QImage deviceViewOfFile(const std::string &path)
{
    return deviceQImage(readImageFacts(path).transfer);
}
