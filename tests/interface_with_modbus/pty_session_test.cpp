/*
 * Drives the program's connect, load and upload handlers over a pseudo-terminal, so the bytes pass
 * through a real serial port object. A click on a window button reaches Program::dispatch through
 * the event handler, Program writes to its end of the pty, and a PtyCollector gathers what arrives
 * at the device end. The clock and the Modbus opener stay fake. A port must be selected before the
 * connect click, and a file answer queued before the choose-file click.
 */
#include "image/start_command.h"
#include "link/protocol.h"
#include "link/qt_raw_channel.h"
#include "tests/interface_with_modbus/program_fixture.h"
#include "tests/support/pty_pair.h"

#include <QComboBox>

namespace {

// The program's handlers on a real pty: QSerialPort underneath, socat between.
class PtySession : public testing::Test {
protected:
    PtySession()
        : program(window, clock, realPorts, modbus, [] { return std::vector<std::string>{}; })
    {
        window.setEventHandler([this](const std::string &key) { program.dispatch(key); });
    }
    void click(const char *key)
    {
        window.findChild<QPushButton *>(QString::fromLatin1(key))->click();
    }
    void selectPort(const std::string &port)
    {
        window.findChild<QComboBox *>(QString::fromLatin1(keys::kPortSelector))
            ->setEditText(QString::fromStdString(port));
    }
    std::string writePicture()
    {
        QImage image(protocol::kImageWidth, protocol::kImageHeight, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgba(x % 256, y, (x * y) % 256, 128 + x % 128));
        const std::string path = dir.path().toStdString() + "/picture.png";
        // EXPECT rather than ASSERT, because ASSERT returns without a value and will not compile
        // in a function that returns a string.
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    }
    std::vector<unsigned char> command() const
    {
        const auto bytes = modbusBytes();
        return {bytes.begin(), bytes.end()};
    }

    QTemporaryDir dir;
    PtyPair pty;
    FakeClock clock;
    QtPortOpener realPorts;
    FakeModbusOpener modbus;
    TestWindow window{std::vector<std::string>{}};
    // Declared last because its constructor takes the members above; it is also destroyed first,
    // while they still exist.
    Program program;
};

TEST_F(PtySession, ConnectWriteDisconnectAndConnectAgain)
{
    PtyCollector device(pty.deviceEnd());
    selectPort(pty.programEnd());
    click(keys::kConnect);
    ASSERT_TRUE(program.b) << (window.messages.empty() ? "" : window.messages[0]);
    for (std::uint8_t byte : {0x10, 0x00, 0xFF})
        ASSERT_TRUE(program.arduino->writeByte(byte));
    EXPECT_EQ(device.waitFor(3), (std::vector<unsigned char>{0x10, 0x00, 0xFF}));

    click(keys::kConnect);
    EXPECT_FALSE(program.b);
    EXPECT_FALSE(program.arduino->isOpen());

    click(keys::kConnect);
    ASSERT_TRUE(program.b) << "the port was released by the disconnect";
    ASSERT_TRUE(program.arduino->writeByte(0x42));
    // The collector keeps the three bytes from before the disconnect, so the new byte is the
    // fourth and last.
    EXPECT_EQ(device.waitFor(4).back(), 0x42);
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(PtySession, TheDeviceReceivesTheCommandThenTheWholeImage)
{
    PtyCollector device(pty.deviceEnd());
    selectPort(pty.programEnd());
    click(keys::kConnect);
    window.answers.push_back(writePicture());
    click(keys::kChooseFile);
    click(keys::kLoadImage);
    EXPECT_EQ(device.waitFor(8), command());

    click(keys::kSendImage);
    std::vector<unsigned char> expected = command();
    // The device saw the command during the load, and the collector still holds it, so the
    // expected stream is command first, then the image buffer.
    expected.insert(expected.end(), program.imgc.begin(), program.imgc.end());
    EXPECT_EQ(device.waitFor(expected.size()), expected);
    EXPECT_EQ(window.text(keys::kPercent), "100 %");
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(program.b);
}

TEST_F(PtySession, APulledLineMidUploadIsReportedAndTheControlsGoBack)
{
    PtyCollector device(pty.deviceEnd());
    selectPort(pty.programEnd());
    click(keys::kConnect);
    window.answers.push_back(writePicture());
    click(keys::kChooseFile);
    click(keys::kLoadImage);
    // The count includes the 8 command bytes already received by the load, so the line goes down
    // after about 10000 image bytes. The callback has to be in place before the send click, which
    // runs the upload before it returns.
    device.onCount(8 + 10000, [this] { pty.stop(); });

    click(keys::kSendImage);
    EXPECT_EQ(window.messages, std::vector<std::string>{"Porta desconectada."});
    EXPECT_FALSE(program.b);
    EXPECT_FALSE(program.arduino->isOpen());
    EXPECT_EQ(window.text(keys::kConnect), "Conectar");
    EXPECT_LT(device.bytes().size(), 8 + protocol::kTransferImageBytes);
}

} // namespace
