#pragma once

#include "ui.h"

#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

class InputBlocker;

// The program's one window: the operator's controls on the left, the display
// preview on the right. Each click, port choice and edit of a text line is
// handed to the event handler as its control, the closing of the window to the
// close handler; the window takes no operator input until a handler has returned.
class MainWindow : public QWidget, public Ui {
    Q_OBJECT

public:
    using EventHandler = std::function<void(Control control)>;
    using CloseHandler = std::function<void()>;
    // Prepares the picture at path over the file dialog; the file it saved,
    // or empty.
    using Preparer = std::function<QString(const QString &path, QWidget *over)>;

    explicit MainWindow(const std::vector<std::string> &ports, QWidget *parent = nullptr);

    void setEventHandler(EventHandler handler);
    void setCloseHandler(CloseHandler handler);
    // What the file dialog's "Preparar…" runs; the preparation program unless told.
    void setPreparer(Preparer preparer);
    // What makes the file dialog's quick views of what "Preparar…" would
    // give; the preparation program unless told, none when empty.
    void setPreviewProgram(const QString &program);

    void setControlEnabled(Control control, bool enabled) override;
    void setText(Control control, const std::string &text) override;
    std::string text(Control control) const override;
    void setProgress(Control bar, int value) override;
    void setPorts(const std::vector<std::string> &ports) override;
    void showImage(const std::string &path) override;
    void message(const std::string &text) override;
    std::string chooseImageFile() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void connectEvents();
    void emitEvent(Control key);
    // Runs one handler with the window's input held back.
    void runHandler(const std::function<void()> &handler);
    QWidget *control(Control control) const { return m_controls[std::size_t(control)]; }

    std::array<QWidget *, kControls.size()> m_controls{};
    EventHandler m_handler;
    CloseHandler m_closeHandler;
    Preparer m_preparer;
    QString m_previewProgram;
    InputBlocker *m_blocker;
    bool m_busy = false;
    bool m_closePending = false;
    bool m_closeReported = false;
};
