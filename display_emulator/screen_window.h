#pragma once

#include <QImage>
#include <QWidget>

// Shows the emulated screen, enlarged so that its pixels can be told apart.
class ScreenWindow : public QWidget {
    Q_OBJECT
public:
    explicit ScreenWindow(const QString &portPath, QWidget *parent = nullptr);

    void showScreen(const QImage &screen);
    // Bytes came in on the line: the hint to connect gives way.
    void dataArrived();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_port;
    QImage m_screen;
    bool m_dataArrived = false;
};
