#pragma once

#include "window/ui.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class InputBlocker;

// The program's one window: the operator's controls on the left, the display
// preview on the right. Each click, port choice, edit of a text line and the
// closing of the window is handed to the event handler as its key; the window
// takes no operator input until the handler has returned.
class MainWindow : public QWidget, public Ui {
    Q_OBJECT

public:
    using EventHandler = std::function<void(const std::string &key)>;

    explicit MainWindow(const std::vector<std::string> &ports, QWidget *parent = nullptr);

    void setEventHandler(EventHandler handler);

    using QWidget::setEnabled;
    void setEnabled(const std::string &key, bool enabled) override;
    void setText(const std::string &key, const std::string &text) override;
    std::string text(const std::string &key) const override;
    void setProgress(const std::string &key, int value) override;
    void setPorts(const std::vector<std::string> &ports) override;
    void showImage(const std::string &path) override;
    void message(const std::string &text) override;
    std::string chooseImageFile() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void connectEvents();
    void emitEvent(const char *key);
    QWidget *control(const std::string &key) const;

    QHash<QString, QWidget *> m_controls;
    EventHandler m_handler;
    InputBlocker *m_blocker;
    bool m_busy = false;
    bool m_closePending = false;
    bool m_closeReported = false;
};
