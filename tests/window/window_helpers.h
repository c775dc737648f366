#pragma once

#include "main_window.h"

#include <QApplication>
#include <QString>
#include <QTest>

#include <functional>

#include <string>
#include <vector>

// Finds a control of the window by its key, as the handlers name it.
template <class T> T *control(const QWidget &window, Control key)
{
    return window.findChild<T *>(QString::fromUtf8(keyOf(key)));
}

// A shown window whose events are written down in order, each as its
// control's key and the closing as kClosed; onEvent lets a test act from
// inside the handler, while the window is busy.
struct RecordedWindow {
    explicit RecordedWindow(std::vector<std::string> ports = {"/dev/ttyS0", "/dev/ttyUSB0"})
        : window(ports)
    {
        window.setEventHandler([this](Control control) { record(keyOf(control)); });
        window.setCloseHandler([this] { record(kClosed); });
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    void record(const std::string &key)
    {
        keys.push_back(key);
        if (onEvent)
            onEvent(key);
    }

    static constexpr const char *kClosed = "closed";
    MainWindow window;
    std::vector<std::string> keys;
    std::function<void(const std::string &)> onEvent;
};
