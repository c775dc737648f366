/*
 * Sends clicks, key presses and close requests to the main window and checks which keys it
 * reports. RecordedWindow gathers the reports in keys and calls onEvent for them, so a test can
 * inspect the window, or act on it, from inside a handler. The keys pile up until cleared, which
 * is why loops clear them each round. The later tests use onEvent to check what happens while a
 * handler is still running: ordinary input is dropped, a message box still answers, and closing is
 * put off.
 */
#include "controls.h"
#include "window_helpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Keys = std::vector<std::string>;

class Events : public ::testing::Test {
protected:
    RecordedWindow shown;
    // Refers into shown, which must therefore be declared first.
    MainWindow &window = shown.window;
};

TEST_F(Events, ClickingAButtonReportsItsKey)
{
    for (Control key : {Control::Refresh, Control::Connect, Control::ChooseFile, Control::LoadImage,
                        Control::SendImage, Control::SendText}) {
        SCOPED_TRACE(keyOf(key));
        shown.keys.clear();
        // Some controls start disabled, and a disabled button would swallow the click.
        window.setControlEnabled(key, true);
        QTest::mouseClick(control<QPushButton>(window, key), Qt::LeftButton);
        EXPECT_EQ(shown.keys, Keys{keyOf(key)});
    }
}

TEST_F(Events, ADisabledButtonReportsNothing)
{
    // Nothing enables the button beforehand: the test relies on a new window having it disabled.
    QTest::mouseClick(control<QPushButton>(window, Control::SendImage), Qt::LeftButton);
    EXPECT_TRUE(shown.keys.empty());
}

TEST_F(Events, ChoosingAPortReportsTheSelectorWithTheNewChoice)
{
    std::string chosen;
    // Read inside the handler, so the selector must already hold the new choice when the event is
    // reported.
    shown.onEvent = [&](const std::string &) { chosen = window.text(Control::PortSelector); };
    QTest::keyClick(control<QComboBox>(window, Control::PortSelector), Qt::Key_Down);
    EXPECT_EQ(shown.keys, Keys{keyOf(Control::PortSelector)});
    EXPECT_EQ(chosen, "/dev/ttyUSB0");

    shown.keys.clear();
    window.setPorts({"/dev/ttyACM0"});
    EXPECT_TRUE(shown.keys.empty()) << "a refreshed list is no choice of the operator";
}

TEST_F(Events, EachKeyPressInATextLineIsAnEventWithTheNewTextInPlace)
{
    for (Control key : {Control::Line1, Control::Line2}) {
        SCOPED_TRACE(keyOf(key));
        shown.keys.clear();
        Keys seen;
        shown.onEvent = [&](const std::string &) { seen.push_back(window.text(key)); };
        window.setControlEnabled(key, true);
        auto *field = control<QLineEdit>(window, key);
        QTest::keyClicks(field, QStringLiteral("Ol"));
        // Key and text are given separately, so the accented letter arrives as one press carrying
        // "á".
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_Aacute, QStringLiteral("á"),
                            Qt::NoModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        // Four presses, four events: O, l, á and Backspace, the last of which takes "Olá" back to
        // "Ol".
        EXPECT_EQ(shown.keys, Keys(4, keyOf(key)));
        EXPECT_EQ(seen, (Keys{"O", "Ol", "Olá", "Ol"}));
    }
}

TEST_F(Events, WhileAHandlerRunsTheWindowTakesNoInput)
{
    window.setControlEnabled(Control::Line1, true);
    auto *connect = control<QPushButton>(window, Control::Connect);
    auto *field = control<QLineEdit>(window, Control::Line1);
    shown.onEvent = [&](const std::string &key) {
        // The click on Connect at the end also lands here and must not send this input again.
        if (key != keyOf(Control::Refresh))
            return;
        QTest::mouseClick(connect, Qt::LeftButton);
        QTest::keyClicks(field, QStringLiteral("x"));
        QTest::keyClick(&window, Qt::Key_Space);
    };
    QTest::mouseClick(control<QPushButton>(window, Control::Refresh), Qt::LeftButton);

    EXPECT_EQ(shown.keys, Keys{keyOf(Control::Refresh)});
    EXPECT_EQ(field->text(), QString());

    // Shows that the button does work, so its earlier silence came from the running handler.
    QTest::mouseClick(connect, Qt::LeftButton);
    EXPECT_EQ(shown.keys, (Keys{keyOf(Control::Refresh), keyOf(Control::Connect)}))
        << "input comes back afterwards";
}

TEST_F(Events, AMessageBoxStaysUsableWhileAHandlerRuns)
{
    bool answeredByClick = false;
    shown.onEvent = [&](const std::string &) {
        // Queued before message, which blocks until the box is closed.
        QTimer::singleShot(0, [&] {
            auto *box = window.findChild<QMessageBox *>(QStringLiteral("message"));
            ASSERT_NE(box, nullptr);
            QAbstractButton *ok = box->button(QMessageBox::Ok);
            QTest::mouseClick(ok, Qt::LeftButton);
            answeredByClick = box->isHidden();
            // Keeps a broken test from hanging.
            if (!answeredByClick)
                box->done(QMessageBox::Ok);
        });
        window.message("Porta desconectada.");
    };
    QTest::mouseClick(control<QPushButton>(window, Control::Refresh), Qt::LeftButton);
    EXPECT_TRUE(answeredByClick);
}

TEST_F(Events, ClosingTheWindowReportsItOnce)
{
    EXPECT_TRUE(window.close());
    EXPECT_EQ(shown.keys, Keys{RecordedWindow::kClosed});
    EXPECT_FALSE(window.isVisible());
}

TEST_F(Events, ACloseWhileAHandlerRunsWaitsForItsEnd)
{
    bool openAtHandlerEnd = false;
    shown.onEvent = [&](const std::string &key) {
        // The close is reported through this handler too; without the check it would call close
        // again and overwrite openAtHandlerEnd.
        if (key != keyOf(Control::Connect))
            return;
        window.close();
        openAtHandlerEnd = window.isVisible();
    };
    QTest::mouseClick(control<QPushButton>(window, Control::Connect), Qt::LeftButton);

    EXPECT_TRUE(openAtHandlerEnd);
    EXPECT_EQ(shown.keys, (Keys{keyOf(Control::Connect), RecordedWindow::kClosed}));
    EXPECT_FALSE(window.isVisible());
}

} // namespace
