#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <optional>

// The source picture, whole, with the frame of what is kept. In cover the
// operator drags the frame to move it and turns the wheel to make it
// larger or smaller; the frame stays inside the picture and keeps the
// device's proportions. Frames are in the picture's own pixels.
class SourceView : public QWidget {
    Q_OBJECT
public:
    explicit SourceView(QWidget *parent = nullptr);

    void setPicture(const QImage &picture, QSizeF size);
    // The part kept; movable when the operator may drag it.
    void setFrame(const std::optional<QRectF> &frame, bool movable);
    std::optional<QRectF> frame() const { return m_frame; }

    // Where the picture is drawn in the widget.
    QRectF pictureArea() const;

    QSize sizeHint() const override;

signals:
    // While dragging and at each turn of the wheel.
    void frameMoved(const QRectF &frame);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QRectF toWidget(const QRectF &frame) const;
    QRectF placed(QRectF frame) const;

    QImage m_picture;
    QSizeF m_size;
    std::optional<QRectF> m_frame;
    bool m_movable = false;
    std::optional<QPointF> m_grab; // where the drag started, in picture pixels
    QRectF m_grabbedFrame;
};
