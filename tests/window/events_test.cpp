#include "tests/window/window_helpers.h"
#include "window/keys.h"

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
    MainWindow &window = shown.window;
};

TEST_F(Events, ClickingAButtonReportsItsKey)
{
    for (const char *key : {keys::kRefresh, keys::kConnect, keys::kChooseFile, keys::kLoadImage,
                            keys::kSendImage, keys::kSendText}) {
        SCOPED_TRACE(key);
        shown.keys.clear();
        window.setEnabled(key, true);
        QTest::mouseClick(control<QPushButton>(window, key), Qt::LeftButton);
        EXPECT_EQ(shown.keys, Keys{key});
    }
}

TEST_F(Events, ADisabledButtonReportsNothing)
{
    QTest::mouseClick(control<QPushButton>(window, keys::kSendImage), Qt::LeftButton);
    EXPECT_TRUE(shown.keys.empty());
}

TEST_F(Events, ChoosingAPortReportsTheSelectorWithTheNewChoice)
{
    std::string chosen;
    shown.onEvent = [&](const std::string &) { chosen = window.text(keys::kPortSelector); };
    QTest::keyClick(control<QComboBox>(window, keys::kPortSelector), Qt::Key_Down);
    EXPECT_EQ(shown.keys, Keys{keys::kPortSelector});
    EXPECT_EQ(chosen, "/dev/ttyUSB0");

    shown.keys.clear();
    window.setPorts({"/dev/ttyACM0"});
    EXPECT_TRUE(shown.keys.empty()) << "a refreshed list is no choice of the operator";
}

TEST_F(Events, EachKeyPressInATextLineIsAnEventWithTheNewTextInPlace)
{
    for (const char *key : {keys::kLine1, keys::kLine2}) {
        SCOPED_TRACE(key);
        shown.keys.clear();
        Keys seen;
        shown.onEvent = [&](const std::string &) { seen.push_back(window.text(key)); };
        window.setEnabled(key, true);
        auto *field = control<QLineEdit>(window, key);
        QTest::keyClicks(field, QStringLiteral("Ol"));
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_Aacute, QStringLiteral("á"),
                            Qt::NoModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(shown.keys, Keys(4, key));
        EXPECT_EQ(seen, (Keys{"O", "Ol", "Olá", "Ol"}));
    }
}

TEST_F(Events, WhileAHandlerRunsTheWindowTakesNoInput)
{
    window.setEnabled(keys::kLine1, true);
    auto *connect = control<QPushButton>(window, keys::kConnect);
    auto *field = control<QLineEdit>(window, keys::kLine1);
    shown.onEvent = [&](const std::string &key) {
        if (key != keys::kRefresh)
            return;
        QTest::mouseClick(connect, Qt::LeftButton);
        QTest::keyClicks(field, QStringLiteral("x"));
        QTest::keyClick(&window, Qt::Key_Space);
    };
    QTest::mouseClick(control<QPushButton>(window, keys::kRefresh), Qt::LeftButton);

    EXPECT_EQ(shown.keys, Keys{keys::kRefresh});
    EXPECT_EQ(field->text(), QString());

    QTest::mouseClick(connect, Qt::LeftButton);
    EXPECT_EQ(shown.keys, (Keys{keys::kRefresh, keys::kConnect})) << "input comes back afterwards";
}

TEST_F(Events, AMessageBoxStaysUsableWhileAHandlerRuns)
{
    bool answeredByClick = false;
    shown.onEvent = [&](const std::string &) {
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
    QTest::mouseClick(control<QPushButton>(window, keys::kRefresh), Qt::LeftButton);
    EXPECT_TRUE(answeredByClick);
}

TEST_F(Events, ClosingTheWindowReportsItOnce)
{
    EXPECT_TRUE(window.close());
    EXPECT_EQ(shown.keys, Keys{keys::kWindowClosed});
    EXPECT_FALSE(window.isVisible());
}

TEST_F(Events, ACloseWhileAHandlerRunsWaitsForItsEnd)
{
    bool openAtHandlerEnd = false;
    shown.onEvent = [&](const std::string &key) {
        if (key != keys::kConnect)
            return;
        window.close();
        openAtHandlerEnd = window.isVisible();
    };
    QTest::mouseClick(control<QPushButton>(window, keys::kConnect), Qt::LeftButton);

    EXPECT_TRUE(openAtHandlerEnd);
    EXPECT_EQ(shown.keys, (Keys{keys::kConnect, keys::kWindowClosed}));
    EXPECT_FALSE(window.isVisible());
}

} // namespace
