/*
 * Puts the real window and Program together with a fake port, Modbus channel and clock, and gives
 * tests helpers to work the controls. Control events and the window's closing go through handlers
 * into Program, while its two dialogs end in TestWindow, which records messages and returns queued
 * answers. ProgramHarness can be created on its own, several in one test if needed; ProgramFixture
 * adds it to a GoogleTest fixture.
 */
#pragma once

#include "controls.h"
#include "fake_modbus.h"
#include "fakes.h"
#include "main_window.h"
#include "picture_file.h"
#include "program.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <map>

// The real window with its two dialogs answered by the test.
class TestWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    void message(const std::string &text) override { messages.push_back(text); }
    // Answers are used in the order they were queued. With none left the result is an empty path,
    // the same as a cancelled dialog.
    std::string chooseImageFile() override
    {
        if (answers.empty())
            return {};
        std::string next = answers.front();
        answers.pop_front();
        return next;
    }
    std::vector<std::string> messages;
    std::deque<std::string> answers;
};

// The program on the real window, with fake port, Modbus and clock.
class ProgramHarness {
public:
    // The refresh function reads refreshedPorts when it is called, so a test may change the list
    // until it clicks refresh.
    ProgramHarness()
        : window(ports), program(window, clock, opener, modbus, [this] { return refreshedPorts; })
    {
        window.setEventHandler([this](Control control) { program.dispatch(control); });
        window.setCloseHandler([this] { program.windowClosed(); });
    }

    QWidget *control(Control key) const
    {
        auto *widget = window.findChild<QWidget *>(QLatin1String(keyOf(key)));
        EXPECT_NE(widget, nullptr) << keyOf(key);
        return widget;
    }
    bool enabled(Control key) const { return control(key)->isEnabled(); }
    // The cast is unchecked: the key must belong to a progress bar here, and to a push button in
    // click().
    int progress(Control key) const { return static_cast<QProgressBar *>(control(key))->value(); }
    void click(Control key) { static_cast<QPushButton *>(control(key))->click(); }

    // Every control's enabled state and every text the operator can see.
    std::map<std::string, std::string> snapshot() const
    {
        // An entry joins state and text, such as "on:/dev/ttyUSB0" for the selector. The two bars
        // have no such text and are stored by value.
        std::map<std::string, std::string> out;
        for (Control key : {Control::PortSelector, Control::Refresh, Control::Connect,
                            Control::FileField, Control::ChooseFile, Control::LoadImage,
                            Control::SendImage, Control::Line1, Control::Line2, Control::SendText,
                            Control::Percent, Control::PreviewLine1, Control::PreviewLine2})
            out[keyOf(key)] = std::string(enabled(key) ? "on:" : "off:") + window.text(key);
        out["barimg"] = std::to_string(progress(Control::ConversionBar));
        out["bar"] = std::to_string(progress(Control::UploadBar));
        return out;
    }

    // Meant for a connect that should succeed. A failed ASSERT leaves this helper only, and the
    // calling test continues.
    void connect()
    {
        click(Control::Connect);
        ASSERT_TRUE(program.b());
    }

    // Where a test file of this name goes, in the harness's own folder.
    std::string filePath(const std::string &name) const
    {
        return dir.path().toStdString() + "/" + name;
    }

    // The answer must be queued before the click that asks for it. If the file is refused and
    // loading is disabled, the second click does nothing.
    void chooseAndLoad(const std::string &path)
    {
        window.answers.push_back(path);
        click(Control::ChooseFile);
        click(Control::LoadImage);
    }

    QTemporaryDir dir;
    std::vector<std::string> ports{"/dev/ttyUSB0", "/dev/ttyUSB1"};
    std::vector<std::string> refreshedPorts{"/dev/ttyUSB1", "/dev/ttyACM0"};
    FakeClock clock;
    FakePortOpener opener;
    FakeModbusOpener modbus;
    TestWindow window;
    // Built last from the members above and destroyed first, so the references it was given
    // outlive it.
    Program program;
};

class ProgramFixture : public testing::Test, public ProgramHarness {};
