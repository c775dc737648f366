// The real program, driven through its widgets, against the display emulator
// on a pseudo-terminal.
#include "application.h"
#include "controls.h"
#include "emulator_process.h"
#include "image_generator.h"
#include "picture_file.h"
#include "protocol.h"
#include "pty_pair.h"
#include "screen_render.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>

namespace {

using namespace std::chrono_literals;

// Answers the program's modal dialogs as an operator would: the file dialog
// with the next queued path, message boxes with OK (their texts are kept).
class DialogAnswerer {
public:
    DialogAnswerer()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }
    void queueFile(const std::string &path) { m_files.push_back(path); }
    std::vector<std::string> messages;

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (m_files.empty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(QString::fromStdString(m_files.front()));
            m_files.pop_front();
            static_cast<QDialog *>(dialog)->accept();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            messages.push_back(box->text().toStdString());
            box->button(QMessageBox::Ok)->click();
        }
    }
    QTimer m_timer;
    std::deque<std::string> m_files;
};

class EndToEnd : public testing::Test {
protected:
    EndToEnd() { app.window().show(); }

    template <class T> T *control(Control key)
    {
        auto *widget = app.window().findChild<T *>(QString::fromUtf8(keyOf(key)));
        EXPECT_NE(widget, nullptr) << keyOf(key);
        return widget;
    }
    void press(Control key)
    {
        auto *button = control<QPushButton>(key);
        ASSERT_TRUE(button->isEnabled()) << keyOf(key);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void typeInto(Control key, const QString &text)
    {
        QWidget *target = control<QWidget>(key);
        if (auto *combo = qobject_cast<QComboBox *>(target)) {
            combo->lineEdit()->clear();
            target = combo->lineEdit();
        }
        for (const QChar ch : text) {
            // Typed one key at a time, as the keyboard would; keyClicks knows ASCII only.
            QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &down);
            QApplication::sendEvent(target, &up);
        }
    }
    // 16 x 8 colour tiles: fewer than 256 keys, so the device shows the
    // picture unchanged.
    std::string writeTiles(const std::string &name, int variant)
    {
        return writePicture(dir.path().toStdString() + "/" + name, protocol::kImageWidth,
                            protocol::kImageHeight, [variant](int x, int y) {
                                return qRgba((x / 22 * 16 + variant * 8) % 256, y / 17 * 32,
                                             variant == 0 ? 40 : 200, 255);
                            });
    }
    // Waits, keeping the window alive, until the emulator's snapshot is expected.
    bool snapshotBecomes(const EmulatorProcess &emulator, const QImage &expected,
                         std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            const QImage shown = QImage(QString::fromStdString(emulator.snapshotPath()))
                                     .convertToFormat(QImage::Format_RGB32);
            if (!shown.isNull() && shown == expected.convertToFormat(QImage::Format_RGB32))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    void connectTo(const std::string &port)
    {
        typeInto(Control::PortSelector, QString::fromStdString(port));
        press(Control::Connect);
        ASSERT_EQ(control<QPushButton>(Control::Connect)->text(), QStringLiteral("Desconectar"))
            << (answerer.messages.empty() ? "" : answerer.messages.back());
    }
    // Waits for the emulator's line and connects to it.
    void connectTo(EmulatorProcess &emulator)
    {
        const std::string port = emulator.waitForPort(20s);
        ASSERT_FALSE(port.empty()) << emulator.log();
        connectTo(port);
    }
    void chooseAndLoad(const std::string &path)
    {
        answerer.queueFile(path);
        press(Control::ChooseFile);
        ASSERT_EQ(control<QLineEdit>(Control::FileField)->text().toStdString(), path);
        press(Control::LoadImage);
    }

    // The program's window with the device's screen beside it, for the README.
    void saveSideBySide(const EmulatorProcess &emulator, const char *file)
    {
        const QImage program = app.window().grab().toImage();
        const QImage screen =
            QImage(QString::fromStdString(emulator.snapshotPath()))
                .scaled(QSize(342, 190) * 2, Qt::KeepAspectRatio, Qt::FastTransformation);
        const int gap = 24;
        QImage both(program.width() + gap + screen.width(),
                    std::max(program.height(), screen.height()), QImage::Format_RGB32);
        both.fill(QColor(0x30, 0x30, 0x30));
        QPainter painter(&both);
        painter.drawImage(0, 0, program);
        painter.drawImage(program.width() + gap, (both.height() - screen.height()) / 2, screen);
        painter.end();
        EXPECT_TRUE(both.save(QString::fromUtf8(file), "PNG"));
    }

    QTemporaryDir dir;
    DialogAnswerer answerer;
    Application app{{}};
};

TEST_F(EndToEnd, PictureAndTextReachTheDeviceScreen)
{
    EmulatorProcess emulator(DISPLAY_EMULATOR_PATH);
    ASSERT_NO_FATAL_FAILURE(connectTo(emulator));
    chooseAndLoad(writeTiles("first.png", 0));
    ASSERT_TRUE(emulator.waitForLog("command image-mode=", 10s)) << emulator.log();
    press(Control::SendImage);
    EXPECT_EQ(control<QProgressBar>(Control::UploadBar)->value(), 106);
    ASSERT_TRUE(emulator.waitForLog("image complete 46852 bytes", 10s)) << emulator.log();
    const std::vector<std::uint8_t> converted = app.program().imgc();

    typeInto(Control::Line1, QStringLiteral("Olá, operador"));
    typeInto(Control::Line2, QStringLiteral("Linha 2: ç"));
    EXPECT_EQ(app.window().text(Control::PreviewLine1), "Olá, operador");
    press(Control::SendText);

    EXPECT_TRUE(
        snapshotBecomes(emulator, renderScreen(converted, "Olá, operador", "Linha 2: ç"), 10s))
        << emulator.log();
    EXPECT_TRUE(answerer.messages.empty()) << answerer.messages.front();
    if (const char *file = std::getenv("END_TO_END_SCREENSHOT"))
        saveSideBySide(emulator, file);

    // The port goes back to the raw channel for the next picture.
    chooseAndLoad(writeTiles("second.png", 1));
    press(Control::SendImage);
    EXPECT_TRUE(snapshotBecomes(
        emulator, renderScreen(app.program().imgc(), "Olá, operador", "Linha 2: ç"), 10s))
        << emulator.log();
    EXPECT_TRUE(answerer.messages.empty()) << answerer.messages.front();
}

TEST_F(EndToEnd, APulledLineMidUploadLeavesThePreviousPicture)
{
    PtyPair line;
    EmulatorProcess emulator(DISPLAY_EMULATOR_PATH, {"--port", line.deviceEnd()});
    ASSERT_FALSE(emulator.waitForPort(20s).empty()) << emulator.log();

    connectTo(line.programEnd());
    chooseAndLoad(writeTiles("first.png", 0));
    press(Control::SendImage);
    const QImage first = renderScreen(app.program().imgc(), "", "");
    ASSERT_TRUE(snapshotBecomes(emulator, first, 10s)) << emulator.log();

    chooseAndLoad(writeTiles("second.png", 1));
    auto *bar = control<QProgressBar>(Control::UploadBar);
    QObject::connect(bar, &QProgressBar::valueChanged, [&line](int blocks) {
        if (blocks == 20)
            line.stop(); // the cable comes out a fifth of the way through
    });
    press(Control::SendImage);

    EXPECT_EQ(answerer.messages, std::vector<std::string>{"Porta desconectada."});
    EXPECT_EQ(control<QPushButton>(Control::Connect)->text(), QStringLiteral("Conectar"));
    EXPECT_LT(bar->value(), 106);
    QTest::qWait(300);
    EXPECT_TRUE(snapshotBecomes(emulator, first, 1s)) << emulator.log();
}

// The file is replaced while the conversion runs: the picture converted and
// sent is the one that was read, whole, never a mix of the two.
TEST_F(EndToEnd, AFileChangedWhileItLoadsIsConvertedAsItWasRead)
{
    EmulatorProcess emulator(DISPLAY_EMULATOR_PATH);
    ASSERT_NO_FATAL_FAILURE(connectTo(emulator));

    const std::string first = writeTiles("first.png", 0);
    const std::string second = writeTiles("second.png", 1);
    const std::string path = dir.path().toStdString() + "/changing.png";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(first), QString::fromStdString(path)));
    const GeneratedImage expected = generateTransferImage(first);
    ASSERT_TRUE(expected.ok);

    auto *bar = control<QProgressBar>(Control::ConversionBar);
    bool replaced = false;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int row) {
        if (row != 60 || replaced)
            return;
        QFile::remove(QString::fromStdString(path));
        replaced = QFile::copy(QString::fromStdString(second), QString::fromStdString(path));
    });
    chooseAndLoad(path);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(app.program().imgc(), expected.bytes);
    press(Control::SendImage);
    EXPECT_TRUE(snapshotBecomes(emulator, renderScreen(expected.bytes, "", ""), 10s))
        << emulator.log();
    EXPECT_TRUE(answerer.messages.empty()) << answerer.messages.front();
}

struct DeviceFault {
    const char *name;
    std::vector<std::string> emulatorArgs;
    const char *reason; // in the operator's message
};

// A device that answers the text requests late, garbled, with a refusal or
// not at all, or a line pulled under the request: one message names the
// failed write and why, the device shows no text, and the operator stays
// connected to try again.
TEST_F(EndToEnd, ATextSendToAFaultyDeviceIsReportedAndNothingIsShown)
{
    const DeviceFault faults[] = {
        {"silent", {"--silent-text"}, "o dispositivo não respondeu"},
        {"late", {"--reply-late-ms", "1000"}, "o dispositivo não respondeu"},
        {"garbling", {"--bad-crc"}, "a resposta do dispositivo chegou corrompida"},
        {"refusing", {"--exception", "4"}, "o dispositivo recusou o pedido"},
        {"pulled line", {"--drop-after", "1"}, ""},
    };
    typeInto(Control::Line1, QStringLiteral("Linha 1"));
    for (const DeviceFault &fault : faults) {
        SCOPED_TRACE(fault.name);
        EmulatorProcess emulator(DISPLAY_EMULATOR_PATH, fault.emulatorArgs);
        ASSERT_NO_FATAL_FAILURE(connectTo(emulator));
        press(Control::SendText);

        ASSERT_EQ(answerer.messages.size(), 1u);
        EXPECT_NE(
            answerer.messages[0].find("Falha ao enviar o texto na escrita do registrador 12901"),
            std::string::npos)
            << answerer.messages[0];
        EXPECT_NE(answerer.messages[0].find(fault.reason), std::string::npos)
            << answerer.messages[0];
        EXPECT_EQ(control<QPushButton>(Control::Connect)->text(), QStringLiteral("Desconectar"));
        EXPECT_TRUE(control<QPushButton>(Control::SendText)->isEnabled());
        EXPECT_EQ(emulator.log().find("text \""), std::string::npos) << emulator.log();

        press(Control::Connect); // disconnect, for the next device
        answerer.messages.clear();
    }
}

// A device that answers later than the 0.3 s timeout answers the repeat of
// each request too, and that answer comes during the 0.3 s pause: it is not
// taken for the block's answer, so nothing is reported whenever each write is
// confirmed within its 2 x 0.3 s. 600 ms late, the 12901 write is not.
TEST_F(EndToEnd, ATextSendToALateDeviceIsReportedOnlyWhenAWriteWentUnconfirmed)
{
    struct Case {
        const char *lateMs;
        bool shown;
    };
    const Case cases[] = {{"250", true}, {"310", true}, {"450", true}, {"600", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("--reply-late-ms ") + c.lateMs);
        EmulatorProcess emulator(DISPLAY_EMULATOR_PATH,
                                 std::vector<std::string>{"--reply-late-ms", c.lateMs});
        ASSERT_NO_FATAL_FAILURE(connectTo(emulator));
        for (const auto &[key, line] : {std::pair{Control::Line1, QStringLiteral("Olá")},
                                        std::pair{Control::Line2, QStringLiteral("Linha 2")}}) {
            control<QLineEdit>(key)->clear();
            typeInto(key, line);
        }
        press(Control::SendText);

        if (c.shown) {
            EXPECT_TRUE(answerer.messages.empty()) << answerer.messages.front();
            EXPECT_TRUE(emulator.waitForLog("text \"Olá\" \"Linha 2\"", 5s)) << emulator.log();
        } else {
            ASSERT_EQ(answerer.messages.size(), 1u);
            EXPECT_NE(answerer.messages[0].find("registrador 12901"), std::string::npos)
                << answerer.messages[0];
            EXPECT_NE(answerer.messages[0].find("o dispositivo não respondeu"), std::string::npos)
                << answerer.messages[0];
            EXPECT_EQ(emulator.log().find("text \""), std::string::npos) << emulator.log();
        }
        press(Control::Connect); // disconnect, for the next device
        answerer.messages.clear();
    }
}

// The line fails under the start-of-image command or the upload: "Porta
// desconectada.", the Disconnected look of a lost link, and the device
// shows no new picture.
TEST_F(EndToEnd, ALineThatFailsUnderThePictureRunsTheLinkLostReaction)
{
    const DeviceFault faults[] = {
        {"pulled during the command", {"--drop-after", "4"}, ""},
        {"pulled mid-upload", {"--drop-after", "20000"}, ""},
        {"stops reading mid-upload", {"--stop-reading-after", "4420"}, ""},
    };
    const std::string picture = writeTiles("first.png", 0);
    for (const DeviceFault &fault : faults) {
        SCOPED_TRACE(fault.name);
        EmulatorProcess emulator(DISPLAY_EMULATOR_PATH, fault.emulatorArgs);
        ASSERT_NO_FATAL_FAILURE(connectTo(emulator));
        chooseAndLoad(picture);
        // The command's eight bytes may all be out before the line goes.
        if (answerer.messages.empty())
            press(Control::SendImage);

        EXPECT_EQ(answerer.messages, std::vector<std::string>{"Porta desconectada."});
        EXPECT_EQ(control<QPushButton>(Control::Connect)->text(), QStringLiteral("Conectar"));
        EXPECT_TRUE(control<QComboBox>(Control::PortSelector)->isEnabled());
        EXPECT_FALSE(control<QPushButton>(Control::SendImage)->isEnabled());
        EXPECT_FALSE(app.program().b());
        EXPECT_LT(control<QProgressBar>(Control::UploadBar)->value(), 106);
        EXPECT_EQ(emulator.log().find("image complete"), std::string::npos) << emulator.log();

        // After a broken upload "Carregar Imagem" is offered again; with the
        // port closed, its start-of-image command fails the same way.
        if (control<QPushButton>(Control::LoadImage)->isEnabled()) {
            press(Control::LoadImage);
            EXPECT_EQ(answerer.messages,
                      (std::vector<std::string>{"Porta desconectada.", "Porta desconectada."}));
        }
        answerer.messages.clear();
    }
}

// A device that takes the bytes only as fast as a real line carries them:
// the upload waits for it and the picture arrives whole.
TEST_F(EndToEnd, ADeviceAtTheLinesPaceGetsTheWholePicture)
{
    EmulatorProcess emulator(DISPLAY_EMULATOR_PATH, {"--baud-pace"});
    ASSERT_NO_FATAL_FAILURE(connectTo(emulator));
    chooseAndLoad(writeTiles("first.png", 0));
    press(Control::SendImage);
    EXPECT_EQ(control<QProgressBar>(Control::UploadBar)->value(), 106);
    EXPECT_TRUE(snapshotBecomes(emulator, renderScreen(app.program().imgc(), "", ""), 10s))
        << emulator.log();
    EXPECT_TRUE(answerer.messages.empty()) << answerer.messages.front();
}

} // namespace
