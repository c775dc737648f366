#include "screen_window.h"

#include "emulator_texts.h"

#include <QPainter>

namespace {

constexpr int kZoom = 2;
// A strip under the screen names the port, so a newcomer knows where to connect.
constexpr int kPortStrip = 28;

} // namespace

ScreenWindow::ScreenWindow(const QString &portPath, QWidget *parent)
    : QWidget(parent), m_port(portPath)
{
    setWindowTitle(QString::fromStdString(
        i18n::format(i18n::tr(texts::kWindowTitle), portPath.toLocal8Bit().constData())));
}

void ScreenWindow::dataArrived()
{
    if (m_dataArrived)
        return;
    m_dataArrived = true;
    update();
}

void ScreenWindow::showScreen(const QImage &screen)
{
    m_screen = screen;
    setFixedSize(screen.width() * kZoom, screen.height() * kZoom + kPortStrip);
    update();
}

void ScreenWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QRect screenArea(QPoint(0, 0), m_screen.size() * kZoom);
    painter.drawImage(screenArea, m_screen);
    const QRect strip(0, screenArea.bottom() + 1, width(), kPortStrip);
    painter.fillRect(strip, QColor(0x30, 0x30, 0x30));
    painter.setPen(Qt::white);
    // Once the program has sent something the hint would only mislead.
    const char *text = m_dataArrived ? texts::kReceiving : texts::kConnectHint;
    painter.drawText(strip, Qt::AlignCenter,
                     QString::fromStdString(i18n::format(i18n::tr(text),
                                                         m_port.toLocal8Bit().constData())));
}
