/*
 * Exercises what handlers call on the main window: setting and reading texts, enabling controls,
 * moving progress, replacing the port list and showing a picture. Results are compared with the Qt
 * widget found by key, so a setter and a getter that only agree with each other do not pass.
 * UiOperations supplies a shown window that records its events, and ShowImage adds a temporary
 * folder for picture files. The port cases each build their own window, because each starts from a
 * different list.
 */
#include "controls.h"
#include "picture_file.h"
#include "window_helpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

// The text that the widget itself shows.
QString shownText(QWidget *widget)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    // Combo boxes and progress bars end up here, so they can't join the cases of the text test.
    return {};
}

class UiOperations : public ::testing::Test {
protected:
    RecordedWindow shown;
    MainWindow &window = shown.window;
};

TEST_F(UiOperations, SetTextReachesTheWidgetAndReadsBackInUtf8)
{
    const std::pair<Control, std::string> cases[] = {
        {Control::Connect, "Desconectar"},
        {Control::Percent, "50 %"},
        {Control::FileField, "/tmp/imagens/botão ação.png"},
        {Control::Line1, "Olá, mundo"},
        {Control::PreviewLine2, "Área de manutenção"},
    };
    for (const auto &[key, text] : cases) {
        SCOPED_TRACE(keyOf(key));
        window.setText(key, text);
        EXPECT_EQ(shownText(control<QWidget>(window, key)), qs(text));
        EXPECT_EQ(window.text(key), text);
    }
    EXPECT_TRUE(shown.keys.empty()) << "changes made by handlers are no events";
}

TEST_F(UiOperations, TheSelectorsTextIsItsCurrentOrTypedText)
{
    auto *selector = control<QComboBox>(window, Control::PortSelector);
    selector->setCurrentIndex(1);
    EXPECT_EQ(window.text(Control::PortSelector), "/dev/ttyUSB0");
    // Changes only the edit line, not the list, so the text read back must come from what is typed
    // and not from the current entry.
    selector->setEditText(QStringLiteral("/dev/serial/by-id/usb-Display"));
    EXPECT_EQ(window.text(Control::PortSelector), "/dev/serial/by-id/usb-Display");
}

TEST_F(UiOperations, SetEnabledSwitchesEachControl)
{
    for (Control key : {Control::PortSelector, Control::Refresh, Control::Connect,
                        Control::ChooseFile, Control::LoadImage, Control::SendImage, Control::Line1,
                        Control::Line2, Control::SendText}) {
        SCOPED_TRACE(keyOf(key));
        QWidget *widget = control<QWidget>(window, key);
        // Some of these controls start disabled; this sequence goes through both changes whatever
        // the initial state.
        for (bool enabled : {true, false, true}) {
            window.setControlEnabled(key, enabled);
            EXPECT_EQ(widget->isEnabled(), enabled);
        }
    }
}

TEST_F(UiOperations, SetProgressMovesTheBarAndLetsPendingEventsRun)
{
    for (Control key : {Control::ConversionBar, Control::UploadBar}) {
        SCOPED_TRACE(keyOf(key));
        bool ran = false;
        QTimer::singleShot(0, &window, [&ran] { ran = true; });
        // 42 is below both maxima, 133 and 106; QProgressBar ignores a value out of its range. The
        // test runs no events itself, so the timer can fire only inside this call.
        window.setProgress(key, 42);
        EXPECT_EQ(control<QProgressBar>(window, key)->value(), 42);
        EXPECT_TRUE(ran) << "the window gets to repaint before the handler goes on";
    }
}

// before goes to the constructor, chosen into the edit line and after to setPorts; expected is the
// selector's text at the end.
struct PortsCase {
    const char *name;
    std::vector<std::string> before;
    std::string chosen;
    std::vector<std::string> after;
    std::string expected;
};

TEST(SetPorts, ReplacesTheEntriesAndKeepsTheChoiceWhenStillListed)
{
    // The choice stays if after lists it, else the first entry is taken, or nothing from an empty
    // list. In the first case the kept port is second, so always taking the first would give
    // /dev/ttyACM0 and fail.
    const PortsCase cases[] = {
        {"still listed",
         {"/dev/ttyS0", "/dev/ttyUSB0"},
         "/dev/ttyUSB0",
         {"/dev/ttyACM0", "/dev/ttyUSB0"},
         "/dev/ttyUSB0"},
        {"gone",
         {"/dev/ttyS0", "/dev/ttyUSB0"},
         "/dev/ttyUSB0",
         {"/dev/ttyS0", "/dev/ttyS1"},
         "/dev/ttyS0"},
        {"typed, not listed",
         {"/dev/ttyS0"},
         "/dev/pts/7",
         {"/dev/ttyS0", "/dev/ttyS1"},
         "/dev/ttyS0"},
        {"no ports left", {"/dev/ttyS0"}, "/dev/ttyS0", {}, ""},
        {"first ports", {}, "", {"COM3", "COM4"}, "COM3"},
    };
    for (const PortsCase &c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow window(c.before);
        auto *selector = control<QComboBox>(window, Control::PortSelector);
        // Set as text and not by index, so that a case can choose a port that is not listed.
        selector->setEditText(qs(c.chosen));

        window.setPorts(c.after);

        QStringList listed;
        for (int i = 0; i < selector->count(); ++i)
            listed.append(selector->itemText(i));
        QStringList expectedList;
        for (const std::string &port : c.after)
            expectedList.append(qs(port));
        // Comparing whole lists also catches a wrong order and entries left over from before.
        EXPECT_EQ(listed, expectedList);
        EXPECT_EQ(window.text(Control::PortSelector), c.expected);
    }
}

class ShowImage : public UiOperations {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString picture(const QColor &colour)
    {
        // Named after the colour without its leading #: (200, 10, 30) gives c80a1e.png.
        const QString path = dir.filePath(colour.name().mid(1) + QStringLiteral(".png"));
        return qs(writePicture(path.toStdString(), 342, 134,
                               [&colour](int, int) { return colour.rgb(); }));
    }
    // Reads the view as drawn, not the pixmap it holds.
    QColor shownAt(QPoint point)
    {
        return control<QLabel>(window, Control::ImageView)->grab().toImage().pixelColor(point);
    }
    QTemporaryDir dir;
};

TEST_F(ShowImage, ShowsTheFileItselfInTheImageView)
{
    const QColor red(200, 10, 30);
    window.showImage(picture(red).toStdString());
    EXPECT_EQ(control<QLabel>(window, Control::ImageView)->pixmap().size(), QSize(342, 134));
    EXPECT_EQ(shownAt({0, 0}), red);
    // The last pixel of 342x134; with the first one it shows that the picture fills the view from
    // corner to corner.
    EXPECT_EQ(shownAt({341, 133}), red);
}

TEST_F(ShowImage, AFileThatCannotBeReadLeavesTheViewAsItWas)
{
    const QColor green(20, 180, 40);
    // Gives the view something to lose: were it still empty, a failed load could not be told from
    // a cleared view.
    window.showImage(picture(green).toStdString());
    const QString notAPicture = dir.filePath(QStringLiteral("notes.png"));
    QFile file(notAPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Writes the buffered bytes out before showImage reads the file.
    file.close();

    for (const QString &path : {notAPicture, dir.filePath(QStringLiteral("missing.png"))}) {
        window.showImage(path.toStdString());
        EXPECT_EQ(shownAt({171, 67}), green) << path.toStdString();
    }
}

TEST_F(ShowImage, AcceptsAPathWithAccents)
{
    const QColor blue(10, 20, 220);
    const QString path = dir.filePath(QStringLiteral("imagem ação.png"));
    // picture() makes only plain hexadecimal names, so the accents come from copying its file.
    ASSERT_TRUE(QFile::copy(picture(blue), path));
    window.showImage(path.toStdString());
    EXPECT_EQ(shownAt({171, 67}), blue);
}

} // namespace
