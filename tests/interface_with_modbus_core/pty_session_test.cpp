/*
 * Presses the window's controls with real pseudo-terminals behind them, then checks the bytes at
 * the device's end, the messages shown and who holds the port. A click goes through the window's
 * event handler into the program's dispatch, and the tests read the outcome as soon as the click
 * returns. One group pairs the real raw channel with a fake Modbus opener and compares raw bytes.
 * The other uses libmodbus against slaves on the device's end, and also runs displayctl as a
 * second process competing for the port. Tests must connect before they send, and the same Connect
 * control disconnects.
 */
#include "child_process.h"
#include "emulator_process.h"
#include "libmodbus_channel.h"
#include "modbus_slave.h"
#include "program_fixture.h"
#include "protocol.h"
#include "pty_pair.h"
#include "qt_raw_channel.h"
#include "start_command.h"

#include <QComboBox>
#include <QLineEdit>

#include <fstream>
#include <sstream>

namespace {

// The program's handlers on real ptys: QSerialPort underneath, socat between,
// with the Modbus master given.
template <class Modbus> class SessionOnPty : public testing::Test {
protected:
    SessionOnPty()
        : program(window, clock, realPorts, modbus, [] { return std::vector<std::string>{}; })
    {
        // The handler captures this, so a click reaches the program only through this fixture
        // object, and only once the constructor body has run.
        window.setEventHandler([this](Control control) { program.dispatch(control); });
    }
    void click(Control key) { window.findChild<QPushButton *>(QLatin1String(keyOf(key)))->click(); }
    // Connect is a toggle, so this must start from a disconnected program; called while connected
    // it would disconnect and fail the assertion. A failed ASSERT here leaves only this helper, so
    // a caller that must stop as well wraps the call in ASSERT_NO_FATAL_FAILURE, as SetUp does.
    void connectTo(const std::string &port)
    {
        // The port is typed as free text, because a pty's path is made for the test and is not in
        // the empty list the window was built with.
        window.findChild<QComboBox *>(QString::fromLatin1(keyOf(Control::PortSelector)))
            ->setEditText(QString::fromStdString(port));
        click(Control::Connect);
        ASSERT_TRUE(program.b()) << (window.messages.empty() ? "" : window.messages[0]);
    }

    FakeClock clock;
    QtPortOpener realPorts;
    Modbus modbus;
    TestWindow window{std::vector<std::string>{}};
    // Declared last: its constructor receives the four members above, so they must exist before it
    // and be destroyed after it.
    Program program;
};

// Translucent, so the conversion lays it over the background first.
QRgb translucentColour(int x, int y)
{
    // Alpha runs from 128 to 255 and then starts again, so no pixel is fully transparent. At x =
    // 130, y = 10 the red is 130, green 10, blue 1300 % 256 = 20 and alpha 128 + 2 = 130.
    return qRgba(x % 256, y, (x * y) % 256, 128 + x % 128);
}

// Connected to the program's end of a pty pair, with the device's end read
// from the start.
class PtySession : public SessionOnPty<FakeModbusOpener> {
protected:
    // The fatal failure is passed on, so googletest skips the test body when the connection could
    // not be made.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(connectTo(pty.programEnd())); }
    // Chooses and loads a picture, which sends the start-of-image command.
    void loadPicture()
    {
        const std::string path = dir.path().toStdString() + "/picture.png";
        // The answer is queued before the click, because the choice is handled while click() runs
        // and has to find it there.
        window.answers.push_back(
            writePicture(path, protocol::kImageWidth, protocol::kImageHeight, translucentColour));
        click(Control::ChooseFile);
        click(Control::LoadImage);
    }
    // Copies the bytes into the element type the collector returns, so that the two vectors can be
    // compared directly.
    std::vector<unsigned char> command() const
    {
        const auto bytes = modbusBytes();
        return {bytes.begin(), bytes.end()};
    }

    QTemporaryDir dir;
    PtyPair pty;
    // Must stay below pty: its initialiser needs the device's end, and being destroyed first it
    // stops using that end before the pair goes away.
    PtyCollector device{pty.deviceEnd()};
};

TEST_F(PtySession, ConnectWriteDisconnectAndConnectAgain)
{
    for (std::uint8_t byte : {0x10, 0x00, 0xFF})
        ASSERT_TRUE(program.arduino()->writeByte(byte));
    // The collector counts from the start of the test and does not reset, which is why the wait
    // after the reconnection asks for 4 bytes and looks at the last one.
    EXPECT_EQ(device.waitFor(3), (std::vector<unsigned char>{0x10, 0x00, 0xFF}));

    click(Control::Connect);
    EXPECT_FALSE(program.b());
    EXPECT_EQ(program.portHolder(), PortHolder::Nobody);

    click(Control::Connect);
    ASSERT_TRUE(program.b()) << "the port was released by the disconnect";
    ASSERT_TRUE(program.arduino()->writeByte(0x42));
    EXPECT_EQ(device.waitFor(4).back(), 0x42);
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(PtySession, TheDeviceReceivesTheCommandThenTheWholeImage)
{
    loadPicture();
    // The exact comparison also fails on a surplus byte. Nothing of the image may arrive before
    // SendImage is clicked.
    EXPECT_EQ(device.waitFor(8), command());

    click(Control::SendImage);
    std::vector<unsigned char> expected = command();
    // The image is taken from the program's own converted buffer, so this checks that the transfer
    // is complete and in order, not that the colours were converted correctly.
    expected.insert(expected.end(), program.imgc().begin(), program.imgc().end());
    EXPECT_EQ(device.waitFor(expected.size()), expected);
    EXPECT_EQ(window.text(Control::Percent), "100 %");
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(program.b());
}

TEST_F(PtySession, APulledLineMidUploadIsReportedAndTheControlsGoBack)
{
    loadPicture();
    // Armed before the click, since the whole upload runs inside it. The 8 command bytes are
    // already counted, so the line is pulled once 10000 bytes of the image have arrived.
    device.onCount(8 + 10000, [this] { pty.stop(); });

    click(Control::SendImage);
    // Comparing the whole list requires exactly one message: further bytes that fail after the
    // first must not each add a report.
    EXPECT_EQ(window.messages, std::vector<std::string>{"Porta desconectada."});
    EXPECT_FALSE(program.b());
    EXPECT_EQ(program.portHolder(), PortHolder::Nobody);
    EXPECT_EQ(window.text(Control::Connect), "Conectar");
    // Shows that the line really went down during the upload and not after the last byte.
    EXPECT_LT(device.bytes().size(), 8 + protocol::kTransferImageBytes);
}

} // namespace

namespace {

// The text send through the real Modbus master, against libmodbus slaves.
class ModbusSession : public SessionOnPty<LibmodbusOpener> {
protected:
    // The text is decoded as UTF-8 because a letter such as ç takes two bytes in the literal;
    // fromLatin1 would turn it into two characters.
    void typeLines(const char *one, const char *two)
    {
        window.findChild<QLineEdit *>(QString::fromLatin1(keyOf(Control::Line1)))
            ->setText(QString::fromUtf8(one));
        window.findChild<QLineEdit *>(QString::fromLatin1(keyOf(Control::Line2)))
            ->setText(QString::fromUtf8(two));
    }

    PtyPair first;
    PtyPair second;
    QTemporaryDir dir;
};

TEST_F(ModbusSession, TextGoesToSlaveOneAndFollowsTheConnectedPort)
{
    ModbusSlave deviceA(first.deviceEnd());
    ModbusSlave deviceB(second.deviceEnd());
    using Request = ModbusSlave::Request;
    // The order matters in the comparison: the single register is written first and the text block
    // second. One text send therefore adds exactly two requests, the unit that the later counts
    // are built on.
    const std::vector<Request> textWrites = {
        {protocol::kWriteSingleRegister, protocol::kTextWriteRegister},
        {protocol::kWriteMultipleRegisters, protocol::kTextBlockRegister}};

    connectTo(first.programEnd());
    typeLines("AB", "ç");
    click(Control::SendText);
    EXPECT_TRUE(window.messages.empty()) << window.messages.front();
    EXPECT_EQ(deviceA.requests(), textWrites);
    EXPECT_EQ(deviceA.registerValue(protocol::kTextWriteRegister), protocol::kTextWriteValue);
    // Each register carries two characters, the first in the high byte, and each line fills 16
    // registers. "AB" gives 0x41 and 0x42, so register 0 is 0x4142. The second line starts at
    // register 16, where ç is the single byte 0xE7 followed by zero, giving 0xE700.
    const auto block = deviceA.registerValues(protocol::kTextBlockRegister, 32);
    EXPECT_EQ(block[0], 0x4142);
    EXPECT_EQ(block[16], 0xE700);

    click(Control::Connect); // disconnect closes both channels
    connectTo(second.programEnd());
    typeLines("CD", "");
    click(Control::SendText);
    EXPECT_TRUE(window.messages.empty()) << window.messages.front();
    // The second device must see the full pair of writes, which proves that the Modbus channel was
    // opened anew on the port now connected.
    EXPECT_EQ(deviceB.requests(), textWrites);
    EXPECT_EQ(deviceB.registerValues(protocol::kTextBlockRegister, 1)[0], 0x4344);
    EXPECT_EQ(deviceA.requests().size(), 2u) << "nothing more went to the first port";
}

TEST_F(ModbusSession, ASilentDeviceIsReportedWithoutHanging)
{
    ModbusSlave device(first.deviceEnd());
    device.setMode(ModbusSlave::Mode::Silent);
    connectTo(first.programEnd());
    // Measured with the real clock, because libmodbus waits in real time and the program's
    // FakeClock has no part in it.
    const auto start = std::chrono::steady_clock::now();
    click(Control::SendText);
    // Two tries of 0.3 s each for the first write, then the report; the
    // bound leaves room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // ASSERT rather than EXPECT, since the next line reads messages[0].
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_NE(window.messages[0].find("12901"), std::string::npos) << window.messages[0];
    EXPECT_TRUE(program.b()) << "the operator stays connected";
}

// displayctl, another process, while the window holds the port with either
// channel: refused at once as busy, and the window's channel works on.
// Under Brazilian Portuguese displayctl says it in the window's words.
TEST_F(ModbusSession, DisplayctlIsRefusedWhileTheWindowHoldsThePortWithEitherChannel)
{
    ModbusSlave device(first.deviceEnd());
    const std::string picture = dir.path().toStdString() + "/picture.png";
    writePicture(picture);
    const std::string err = dir.path().toStdString() + "/displayctl.err";
    // Runs displayctl to its end and returns its exit status with what it wrote to the error file.
    // env sets the locale for that child alone, and LOCPATH lets it find the locale in the test's
    // own folder, so the machine need not have it installed.
    const auto displayctl = [&](const std::vector<std::string> &args) {
        std::vector<std::string> line = {"/usr/bin/env", "LC_ALL=pt_BR.UTF-8",
                                         "LOCPATH=" TEST_LOCALES, DISPLAYCTL_PATH};
        line.insert(line.end(), args.begin(), args.end());
        const int status = waitForExit(startProcess(line, {}, {err}));
        std::ifstream in(err);
        std::stringstream text;
        text << in.rdbuf();
        return std::make_pair(status, text.str());
    };
    const std::string busy = "Não foi possível conectar a porta " + first.programEnd() +
                             ": a porta está em uso por outro programa";

    connectTo(first.programEnd());
    // Connecting gives the port to the raw channel and the first text send hands it to the Modbus
    // one, so the two loops meet a different holder each. Checking the holder first keeps the
    // loops from testing the same channel twice.
    ASSERT_EQ(program.portHolder(), PortHolder::Raw);
    for (const auto &args : {std::vector<std::string>{"send-text", first.programEnd(), "x", "y"},
                             std::vector<std::string>{"send-image", first.programEnd(), picture}}) {
        SCOPED_TRACE(args[0] + " against the raw channel");
        const auto [status, text] = displayctl(args);
        EXPECT_EQ(status, 1);
        EXPECT_NE(text.find(busy), std::string::npos) << text;
    }

    typeLines("AB", "CD");
    click(Control::SendText);
    EXPECT_TRUE(window.messages.empty()) << window.messages.front();
    ASSERT_EQ(program.portHolder(), PortHolder::Modbus);
    for (const auto &args : {std::vector<std::string>{"send-text", first.programEnd(), "x", "y"},
                             std::vector<std::string>{"send-image", first.programEnd(), picture}}) {
        SCOPED_TRACE(args[0] + " against the Modbus channel");
        const auto [status, text] = displayctl(args);
        EXPECT_EQ(status, 1);
        EXPECT_NE(text.find(busy), std::string::npos) << text;
    }
    // The counts go up by two per text: 2 after the window's first send, 4 after its second and 6
    // once displayctl gets through. A refused command that still wrote something would break the
    // sequence.
    EXPECT_EQ(device.requests().size(), 2u) << "only the window's text reached the device";
    click(Control::SendText);
    EXPECT_TRUE(window.messages.empty()) << window.messages.front();
    EXPECT_EQ(device.requests().size(), 4u) << "the window's Modbus channel still works";

    click(Control::Connect); // disconnect: nobody holds the port
    const auto [status, text] = displayctl({"send-text", first.programEnd(), "x", "y"});
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(device.requests().size(), 6u);
}

// The other way round: displayctl streams a picture at the line's pace and
// the window asks for the port. The window keeps its own four attempts and
// its own message, and the picture arrives whole.
TEST_F(ModbusSession, TheWindowCannotTakeThePortFromARunningUpload)
{
    const std::string picture = dir.path().toStdString() + "/picture.png";
    writePicture(picture);
    // Pacing at the line's speed makes the upload last long enough for the window to ask for the
    // port while it is still running.
    EmulatorProcess emulator(DISPLAY_EMULATOR_PATH, {"--baud-pace"});
    const std::string port = emulator.waitForPort(std::chrono::seconds(20));
    ASSERT_FALSE(port.empty()) << emulator.log();
    const pid_t upload = startProcess({DISPLAYCTL_PATH, "send-image", port, picture}, {},
                                      {dir.path().toStdString() + "/upload.err"});
    ASSERT_GE(upload, 0);
    // The start command in the log proves that displayctl already holds the port. Without this
    // wait the window could get there first and the test would depend on timing.
    ASSERT_TRUE(emulator.waitForLog("command image-mode=", std::chrono::seconds(10)))
        << emulator.log();

    window.findChild<QComboBox *>(QString::fromLatin1(keyOf(Control::PortSelector)))
        ->setEditText(QString::fromStdString(port));
    click(Control::Connect);
    EXPECT_FALSE(program.b());
    EXPECT_EQ(window.messages,
              std::vector<std::string>{"Não foi possível conectar a porta " + port});
    EXPECT_EQ(clock.pauses.size(), 4u) << "four attempts a second apart, as for any failure";

    // Reaps the child as well as checking it: status 0 means the upload went through in spite of
    // the window's four attempts.
    EXPECT_EQ(waitForExit(upload), 0);
    EXPECT_TRUE(emulator.waitForLog("image complete 46852 bytes", std::chrono::seconds(10)))
        << emulator.log();
    EXPECT_EQ(emulator.log().find("image partial"), std::string::npos) << emulator.log();

    // Cleared so that a failure below prints the message of this attempt and not the earlier
    // refusal.
    window.messages.clear();
    // The refused attempt left the program disconnected and the port still typed in the selector,
    // so this click connects.
    click(Control::Connect);
    EXPECT_TRUE(program.b()) << (window.messages.empty() ? "" : window.messages[0]);
}

} // namespace
