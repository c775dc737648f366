#pragma once

#include <QObject>

class QWidget;

// While engaged, eats the operator's input aimed at one window and its
// children, so that a running handler is not re-entered; other top-level
// windows (message boxes, the file dialog) stay usable.
class InputBlocker : public QObject {
    Q_OBJECT

public:
    explicit InputBlocker(QWidget *window);
    ~InputBlocker() override;

    void engage();
    void release();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    bool m_engaged = false;
};
