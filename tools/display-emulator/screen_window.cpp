/*
 * Shows the emulator's screen at twice its size in a fixed-size window, keeping its own copy of
 * the latest image so that it can repaint at any time.
 */
#include "tools/display-emulator/screen_window.h"

#include <QPainter>

namespace {

constexpr int kZoom = 2;

} // namespace

ScreenWindow::ScreenWindow(const QString &portPath, QWidget *parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("display-emulator: %1").arg(portPath));
}

void ScreenWindow::showScreen(const QImage &screen) {
    m_screen = screen;
    setFixedSize(screen.size() * kZoom);
    update();
}

void ScreenWindow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Covers the window in black first, which is what shows until an image has been set.
    painter.fillRect(rect(), Qt::black);
    // No smoothing is asked for, so each screen pixel stays a sharp 2 x 2 square.
    painter.drawImage(QRect(QPoint(0, 0), m_screen.size() * kZoom), m_screen);
}
