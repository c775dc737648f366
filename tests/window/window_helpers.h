#pragma once

#include "window/main_window.h"

#include <QApplication>
#include <QString>
#include <QTest>

#include <functional>

#include <string>
#include <vector>

// Finds a control of the window by its key, as the handlers name it.
template <class T> T *control(const QWidget &window, const char *key)
{
    return window.findChild<T *>(QString::fromUtf8(key));
}

// A shown window whose events are written down in order; onEvent lets a test
// act from inside the handler, while the window is busy.
struct RecordedWindow {
    explicit RecordedWindow(std::vector<std::string> ports = {"/dev/ttyS0", "/dev/ttyUSB0"})
        : window(ports)
    {
        window.setEventHandler([this](const std::string &key) {
            keys.push_back(key);
            if (onEvent)
                onEvent(key);
        });
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    MainWindow window;
    std::vector<std::string> keys;
    std::function<void(const std::string &)> onEvent;
};
