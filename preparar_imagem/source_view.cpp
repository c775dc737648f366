/*
 * Draws the source picture scaled to the widget and lets a frame over it be dragged and resized.
 * The geometry rests on m_size, in the picture's own pixels: pictureArea fits it into the widget,
 * toWidget maps the frame for painting, and the mouse handlers map the pointer back. A press
 * stores the grab point and the frame, moves shift that stored frame, and a release ends the drag.
 * Changes by mouse or wheel pass through placed and emit frameMoved; setFrame emits nothing.
 */
#include "source_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The smallest frame is a sixteenth of the picture's width or height: below
// that a frame pixel would come from a fraction of a source pixel.
constexpr double kSmallestShare = 1.0 / 16;

} // namespace

SourceView::SourceView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(320, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::ArrowCursor);
}

QSize SourceView::sizeHint() const
{
    return {480, 200};
}

void SourceView::setPicture(const QImage &picture, QSizeF size)
{
    m_picture = picture;
    m_size = size;
    // The grab point is in the old picture's pixels, so a drag must not outlive that picture.
    m_grab.reset();
    update();
}

void SourceView::setFrame(const std::optional<QRectF> &frame, bool movable)
{
    m_frame = frame;
    m_movable = movable && frame.has_value();
    setCursor(m_movable ? Qt::OpenHandCursor : Qt::ArrowCursor);
    update();
}

QRectF SourceView::pictureArea() const
{
    if (m_size.isEmpty())
        return {};
    // Leaves at least 4 pixels on each side: a 488 x 208 widget shows a 1000 x 1000 picture as 200
    // x 200 at (144, 4).
    const QSizeF room = QSizeF(size()) - QSizeF(8, 8);
    const QSizeF shown = m_size.scaled(room, Qt::KeepAspectRatio);
    return {(width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(),
            shown.height()};
}

QRectF SourceView::toWidget(const QRectF &frame) const
{
    const QRectF area = pictureArea();
    const double k = area.width() / m_size.width();
    return {area.x() + frame.x() * k, area.y() + frame.y() * k, frame.width() * k,
            frame.height() * k};
}

QRectF SourceView::placed(QRectF frame) const
{
    // The size is cut first so that the upper bounds below are not negative, as std::clamp needs
    // low <= high. On a picture 1000 wide, a frame 400 wide at x = 700 moves to 600.
    frame.setWidth(std::min(frame.width(), m_size.width()));
    frame.setHeight(std::min(frame.height(), m_size.height()));
    frame.moveLeft(std::clamp(frame.x(), 0.0, m_size.width() - frame.width()));
    frame.moveTop(std::clamp(frame.y(), 0.0, m_size.height() - frame.height()));
    return frame;
}

void SourceView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x30, 0x30, 0x30));
    const QRectF area = pictureArea();
    if (m_picture.isNull() || area.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, m_picture);
    if (!m_frame)
        return;
    const QRectF kept = toWidget(*m_frame);
    // What is left out is dimmed, so the kept part stands out.
    QPainterPath outside;
    outside.addRect(area);
    QPainterPath inside;
    inside.addRect(kept);
    painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 150));
    painter.setPen(QPen(QColor(255, 214, 0), 2));
    // The pen is 2 wide and centred on its line, so one pixel inwards keeps it inside the kept
    // part.
    painter.drawRect(kept.adjusted(1, 1, -1, -1));
}

void SourceView::mousePressEvent(QMouseEvent *event)
{
    if (!m_movable || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QRectF area = pictureArea();
    const double k = m_size.width() / area.width();
    m_grab = (event->position() - area.topLeft()) * k;
    m_grabbedFrame = *m_frame;
    // Grabbed outside the frame, the frame jumps to be centred there first.
    if (!toWidget(*m_frame).contains(event->position())) {
        m_grabbedFrame =
            placed(QRectF(m_grab->x() - m_frame->width() / 2, m_grab->y() - m_frame->height() / 2,
                          m_frame->width(), m_frame->height()));
        m_frame = m_grabbedFrame;
        update();
        emit frameMoved(*m_frame);
    }
    setCursor(Qt::ClosedHandCursor);
}

void SourceView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_grab || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    const QRectF area = pictureArea();
    const double k = m_size.width() / area.width();
    const QPointF at = (event->position() - area.topLeft()) * k;
    // Measured from the frame at the press, not the last one, so pushing against an edge adds up
    // no error.
    const QRectF moved = placed(m_grabbedFrame.translated(at - *m_grab));
    if (moved == m_frame)
        return;
    m_frame = moved;
    update();
    emit frameMoved(moved);
}

void SourceView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_grab)
        return QWidget::mouseReleaseEvent(event);
    m_grab.reset();
    setCursor(m_movable ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void SourceView::wheelEvent(QWheelEvent *event)
{
    if (!m_movable || event->angleDelta().y() == 0)
        return QWidget::wheelEvent(event);
    // A notch (120) makes the frame a tenth smaller (forward) or larger.
    const double factor = std::pow(0.9, event->angleDelta().y() / 120.0);
    const double aspect = m_frame->width() / m_frame->height();
    const double largestWidth = std::min(m_size.width(), m_size.height() * aspect);
    // Keeps both sides at a sixteenth or more: for 1600 x 900 and aspect 2 the width runs from
    // 1800 / 16 = 112.5 (height 56.25) to 1600. The outer min keeps the bounds in order for a very
    // long or tall picture.
    const double smallestWidth =
        std::min(largestWidth, std::max(m_size.width(), m_size.height() * aspect) * kSmallestShare);
    const double w = std::clamp(m_frame->width() * factor, smallestWidth, largestWidth);
    const double h = w / aspect;
    const QPointF centre = m_frame->center();
    const QRectF resized = placed(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h));
    // Accepted even at a limit, so the wheel doesn't go on to scroll a parent.
    event->accept();
    if (resized == m_frame)
        return;
    m_frame = resized;
    update();
    emit frameMoved(resized);
}
