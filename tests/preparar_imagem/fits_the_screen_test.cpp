// "Preparar imagem" in a real window on a virtual X server of 1280 x 800
// whose lower 48 pixels a panel takes (under_xvfb.sh, with the work area a
// panel's window manager announces): the whole window, its title bar and the
// 2x view fit the rest.
#include "preparation.h"
#include "prepare_dialogs.h"
#include "prepare_window.h"
#include "temp_dir.h"

#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

class NoDialogs : public PrepareDialogs {
public:
    QString saveFileName(QWidget *, const QString &) override { return {}; }
    QString openFileName(QWidget *, const QString &) override { return {}; }
    std::optional<QColor> colour(QWidget *, QColor) override { return std::nullopt; }
    void message(QWidget *, const QString &) override {}
};

QImage landscape(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            image.setPixel(x, y,
                           qRgb(int(60 + 150 * v), int(120 + 100 * u * v),
                                int(220 - 120 * v + 30 * std::sin(20 * u))));
        }
    return image;
}

// Where a widget lies on the screen.
QRect onScreen(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

TEST(PrepareWindowOnScreen, FitsA1280By800ScreenWithAPanelAndShowsThe2xViewWhole)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under under_xvfb.sh";
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(free, QRect(0, 0, 1280, 752)) << "the work area of a panel was not set";

    TempDir dir{"prepare_screen"};
    const QString path = QString::fromStdString(dir.file("paisagem.jpg"));
    ASSERT_TRUE(landscape(4000, 2000).save(path, "JPEG", 90));
    NoDialogs dialogs;
    PrepareWindow window(dialogs);
    window.openFile(path);
    window.showOnScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QElapsedTimer timer;
    timer.start();
    while (!(window.preparation().settled() && !window.preparation().busy()) &&
           timer.elapsed() < 60000)
        QTest::qWait(20);
    ASSERT_TRUE(window.preparation().settled());

    // The window where it was put, with room below for the title bar and
    // borders a window manager adds (this server has none).
    const auto decorated = [&window] {
        return QRect(window.frameGeometry().topLeft(),
                     window.size().grownBy(QMargins(8, 36, 8, 8)));
    };
    const QRect framed = decorated();
    EXPECT_TRUE(free.contains(framed))
        << framed.x() << "," << framed.y() << " " << framed.width() << " x " << framed.height();
    // Every part of the window on the screen, the device's screens whole.
    for (const char *name : {"prepare_source", "prepare_device_view", "prepare_figures",
                             "prepare_zoomed_area", "prepare_save", "prepare_close"}) {
        const QWidget *part = window.findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(part, nullptr) << name;
        EXPECT_TRUE(part->isVisible()) << name;
        EXPECT_TRUE(free.contains(onScreen(part))) << name;
        EXPECT_TRUE(window.rect().contains(QRect(part->mapTo(&window, QPoint(0, 0)), part->size())))
            << name;
        // Not cut off by a box too small for it either.
        EXPECT_TRUE(part->parentWidget()->rect().contains(part->geometry())) << name;
    }
    auto *area = window.findChild<QScrollArea *>(QStringLiteral("prepare_zoomed_area"));
    const QLabel *zoomed = window.findChild<QLabel *>(QStringLiteral("prepare_zoomed_view"));
    EXPECT_EQ(zoomed->pixmap().size(), QSize(684, 268));
    EXPECT_TRUE(area->viewport()->rect().contains(QRect(zoomed->pos(), zoomed->size())))
        << "viewport " << area->viewport()->width() << " x " << area->viewport()->height();
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);

    // With SCREENSHOT=FILE, the window as the operator sees it.
    const QString shot = qEnvironmentVariable("SCREENSHOT");
    if (!shot.isEmpty()) {
        EXPECT_TRUE(window.grab().save(shot));
    }

    // 4x does not fit anywhere: it scrolls inside the same room.
    window.findChild<QRadioButton *>(QStringLiteral("prepare_zoom_4x"))->click();
    QTest::qWait(50);
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(decorated(), framed);
}

} // namespace
