/*
 * Exercises the handlers behind the window's controls, from connecting and choosing files to image
 * uploads and text sends. Tests click controls on the real window, then compare messages, control
 * states and the logs of the fake port, Modbus channel and clock. The image part follows the path
 * choose, load, send; the text part follows the single serial port as it passes between the raw
 * and the Modbus channel. The logs build up during a test, so several tests clear them before the
 * step they measure.
 */
#include "program_fixture.h"
#include "protocol.h"
#include "start_command.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

class Handlers : public ProgramFixture {};

TEST_F(Handlers, ConnectWithAnEmptySelectorSaysSoAndChangesNothing)
{
    auto *selector = static_cast<QComboBox *>(control(Control::PortSelector));
    // Two blanks rather than an empty string: text without a visible character must also count as
    // no selection.
    selector->setEditText(QStringLiteral("  "));
    const auto before = snapshot();
    click(Control::Connect);
    EXPECT_EQ(window.messages, std::vector<std::string>{"Nenhuma porta foi selecionada."});
    // The refusal comes before the opener is asked, so no attempt is logged.
    EXPECT_TRUE(opener.attempts.empty());
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(program.b());
}

TEST_F(Handlers, AFailedConnectChangesNoControl)
{
    // Four failures are scripted, and the clock must then show four pauses of one second before
    // the handler gives up with a single message.
    opener.script = {false, false, false, false};
    const auto before = snapshot();
    click(Control::Connect);
    EXPECT_EQ(window.messages,
              std::vector<std::string>{"Não foi possível conectar a porta /dev/ttyUSB0"});
    EXPECT_EQ(clock.pauses, std::vector<microseconds>(4, seconds(1)));
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(program.b());
}

TEST_F(Handlers, ConnectUsesTheTypedPath)
{
    auto *selector = static_cast<QComboBox *>(control(Control::PortSelector));
    // This path is not in the list, so the test passes only if the edited text is used rather than
    // the selected item.
    selector->setEditText(QStringLiteral("/dev/serial/by-id/usb-display"));
    click(Control::Connect);
    EXPECT_EQ(opener.attempts, std::vector<std::string>{"/dev/serial/by-id/usb-display"});
}

TEST_F(Handlers, RefreshReplacesThePortsAndKeepsAListedEntry)
{
    auto *selector = static_cast<QComboBox *>(control(Control::PortSelector));
    selector->setCurrentIndex(1); // /dev/ttyUSB1, listed again after the refresh
    click(Control::Refresh);
    // The selected port moves from index 1 to index 0, so the selection has to follow the text and
    // not the position.
    ASSERT_EQ(selector->count(), 2);
    EXPECT_EQ(selector->itemText(0).toStdString(), "/dev/ttyUSB1");
    EXPECT_EQ(selector->itemText(1).toStdString(), "/dev/ttyACM0");
    EXPECT_EQ(window.text(Control::PortSelector), "/dev/ttyUSB1");
}

TEST_F(Handlers, KeyPressesMirrorIntoThePreview)
{
    // The line fields are disabled until a connection exists, and a disabled field would not take
    // the keys.
    connect();
    auto *line1 = static_cast<QLineEdit *>(control(Control::Line1));
    auto *line2 = static_cast<QLineEdit *>(control(Control::Line2));
    QTest::keyClicks(line1, QStringLiteral("Ol"));
    EXPECT_EQ(window.text(Control::PreviewLine1), "Ol");
    // The event is built by hand so that its text carries the accented letter itself.
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Aacute, Qt::NoModifier, QStringLiteral("á"));
    QApplication::sendEvent(line1, &accented);
    EXPECT_EQ(window.text(Control::PreviewLine1), "Olá");
    // The accented letter takes two bytes in UTF-8, so the deletion must work on characters;
    // dropping one byte would leave a broken string.
    QTest::keyClick(line1, Qt::Key_Backspace);
    EXPECT_EQ(window.text(Control::PreviewLine1), "Ol");
    QTest::keyClicks(line2, QStringLiteral("linha 2"));
    EXPECT_EQ(window.text(Control::PreviewLine2), "linha 2");
    EXPECT_EQ(window.text(Control::PreviewLine1), "Ol");
}

TEST_F(Handlers, ClosingClosesTheRawChannelOnlyWhenConnected)
{
    window.close();
    EXPECT_TRUE(program.finished());
    EXPECT_EQ(opener.log->closes, 0);

    // A second harness is needed because the fixture's own window has already been closed.
    ProgramHarness connected;
    connected.connect();
    connected.window.close();
    EXPECT_TRUE(connected.program.finished());
    EXPECT_EQ(connected.opener.log->closes, 1);
}

TEST_F(Handlers, FileChoiceRefusalsChangeNothing)
{
    connect();
    // A good picture is loaded first, so there is a path and a filled buffer that a refusal could
    // disturb.
    const std::string good = writePicture(filePath("good.png"));
    chooseAndLoad(good);
    const auto bufferBefore = program.imgc();
    ASSERT_EQ(bufferBefore.size(), protocol::kTransferImageBytes);

    struct Case {
        std::string answer;
        std::string message;
    };
    // The file with the accented name is not created on disk, so its message has to come from
    // checking the path, not from reading the picture. The empty answer stands for a cancelled
    // dialog.
    const Case cases[] = {
        {dir.path().toStdString() + "/imagem_ç.png",
         "Caminho selecionado contém caracteres especiais."},
        {"", "Nenhum caminho foi selecionado."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        // Both rows share one window, so messages from the previous row must go before the exact
        // comparison below.
        window.messages.clear();
        const auto before = snapshot();
        window.answers.push_back(c.answer);
        click(Control::ChooseFile);
        EXPECT_EQ(window.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(program.file_path(), good);
        EXPECT_EQ(program.imgc(), bufferBefore);
    }
}

TEST_F(Handlers, AcceptingAFileEmptiesTheBufferAndWithholdsTheUploadUntilLoaded)
{
    connect();
    chooseAndLoad(writePicture(filePath("first.png")));
    ASSERT_TRUE(enabled(Control::SendImage));

    const std::string second = writePicture(filePath("second.png"));
    window.answers.push_back(second);
    click(Control::ChooseFile);
    EXPECT_EQ(window.text(Control::FileField), second);
    EXPECT_EQ(program.file_path(), second);
    // Choosing a file does not read it. The old picture is dropped at once, and the buffer stays
    // empty until the load.
    EXPECT_TRUE(program.imgc().empty());
    EXPECT_TRUE(enabled(Control::LoadImage));
    EXPECT_FALSE(enabled(Control::SendImage))
        << "an upload from an empty buffer would drop the link";
    EXPECT_TRUE(program.b());
}

TEST_F(Handlers, LoadConvertsWritesTheCommandAndUploadStreamsTheBuffer)
{
    connect();
    // The spies must exist before the load, since they count signals emitted from then on.
    QSignalSpy barimg(static_cast<QProgressBar *>(control(Control::ConversionBar)),
                      &QProgressBar::valueChanged);
    QSignalSpy bar(static_cast<QProgressBar *>(control(Control::UploadBar)),
                   &QProgressBar::valueChanged);
    chooseAndLoad(writePicture(filePath("a.png")));

    EXPECT_EQ(progress(Control::ConversionBar), 133);
    // A progress bar signals only real changes of value, so a repeated value would not raise this
    // count.
    EXPECT_EQ(barimg.count(), 133) << "one step per row of the index pass";
    const auto command = modbusBytes();
    ASSERT_EQ(opener.log->bytes, std::vector<std::uint8_t>(command.begin(), command.end()));
    EXPECT_FALSE(enabled(Control::LoadImage));
    EXPECT_TRUE(enabled(Control::SendImage));
    EXPECT_EQ(window.text(Control::Percent), "0 %");
    EXPECT_FALSE(window.findChild<QLabel *>(QString::fromLatin1(keyOf(Control::ImageView)))
                     ->pixmap()
                     .isNull());

    // Drops the pauses made so far, leaving just those of the upload for the count below.
    clock.pauses.clear();
    click(Control::SendImage);
    // The port log was not cleared, so it still begins with the command written by the load.
    std::vector<std::uint8_t> expected(command.begin(), command.end());
    expected.insert(expected.end(), program.imgc().begin(), program.imgc().end());
    EXPECT_EQ(opener.log->bytes, expected);
    // One pause of 500 microseconds per progress step, 106 in total, which adds 53 ms to an
    // upload.
    EXPECT_EQ(clock.pauses, std::vector<microseconds>(106, microseconds(500)));
    // ASSERT, because the loop below indexes the recorded signals and needs all 106 of them.
    ASSERT_EQ(bar.count(), 106);
    for (int i = 0; i < 106; ++i)
        EXPECT_EQ(bar.at(i).at(0).toInt(), i + 1);
    EXPECT_EQ(window.text(Control::Percent), "100 %");
    // After an upload the buttons swap back: the picture must be loaded again before it can be
    // sent again.
    EXPECT_FALSE(enabled(Control::SendImage));
    EXPECT_TRUE(enabled(Control::LoadImage));
    EXPECT_EQ(progress(Control::ConversionBar), 0);
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(Handlers, ALineLostMidUploadStopsThereAndRunsTheEndSteps)
{
    connect();
    chooseAndLoad(writePicture(filePath("a.png")));
    // The limit counts from the start of the log, which already holds the 8 command bytes. So 1000
    // image bytes pass, the next one fails, and the log ends at 1008.
    opener.log->failAfter = 8 + 1000;
    click(Control::SendImage);
    EXPECT_EQ(opener.log->bytes.size(), 1008u);
    EXPECT_EQ(window.messages, std::vector<std::string>{"Porta desconectada."});
    EXPECT_EQ(window.text(Control::Connect), "Conectar");
    EXPECT_FALSE(program.b());
    EXPECT_FALSE(enabled(Control::SendImage));
    EXPECT_TRUE(enabled(Control::LoadImage));
    // The bar advances once per finished step, so two steps were completed and the interrupted one
    // is not counted.
    EXPECT_EQ(progress(Control::UploadBar), 2);
    EXPECT_EQ(progress(Control::ConversionBar), 0);
}

TEST_F(Handlers, ARefusedPictureLeavesBufferPreviewAndUploadAlone)
{
    connect();
    chooseAndLoad(writePicture(filePath("good.png")));
    const auto buffer = program.imgc();
    // Taken after the good load, so it already includes that load's command; a refused picture
    // must add nothing to it.
    const auto bytesOnLine = opener.log->bytes.size();

    chooseAndLoad(writePicture(filePath("rotated.png"), 134, 342));
    EXPECT_EQ(
        window.messages,
        std::vector<std::string>{"Imagem com dimensões inadequadas! Dimensões exigidas: 134x342"});
    EXPECT_FALSE(enabled(Control::LoadImage));
    EXPECT_EQ(opener.log->bytes.size(), bytesOnLine) << "no start-of-image command";
    EXPECT_TRUE(program.b());
}

// The text send: port hand-over between the two channels.
class TextSend : public ProgramFixture {
protected:
    // Sets the fields directly, without key events. The strings are UTF-8 because the tests pass
    // accented letters.
    void typeLines(const char *one, const char *two)
    {
        static_cast<QLineEdit *>(control(Control::Line1))->setText(QString::fromUtf8(one));
        static_cast<QLineEdit *>(control(Control::Line2))->setText(QString::fromUtf8(two));
    }
};

TEST_F(TextSend, TakesThePortWritesBothRequestsAndKeepsTheOperatorConnected)
{
    connect();
    typeLines("AB", "ç");
    clock.pauses.clear();
    click(Control::SendText);

    // The serial port has one holder at a time, so the raw channel is gone once Modbus has it,
    // while the button still offers a disconnect.
    EXPECT_EQ(program.arduino(), nullptr);
    EXPECT_EQ(program.portHolder(), PortHolder::Modbus);
    EXPECT_TRUE(program.c());
    EXPECT_TRUE(program.b());
    EXPECT_EQ(window.text(Control::Connect), "Desconectar");
    // The sizes are asserted before the entries are indexed.
    ASSERT_EQ(modbus.log->writes.size(), 2u);
    EXPECT_EQ(modbus.log->writes[0].port, "/dev/ttyUSB0");
    EXPECT_EQ(modbus.log->writes[0].address, protocol::kTextWriteRegister);
    EXPECT_EQ(modbus.log->writes[0].values, std::vector<std::uint16_t>{protocol::kTextWriteValue});
    EXPECT_EQ(modbus.log->writes[1].address, protocol::kTextBlockRegister);
    ASSERT_EQ(modbus.log->writes[1].values.size(), 32u);
    // Two characters share a register, the first in the high byte: 'A' is 0x41 and 'B' is 0x42,
    // giving 0x4142.
    EXPECT_EQ(modbus.log->writes[1].values[0], 0x4142);
    // The second line starts at register 16, so each line has 16 registers, or 32 characters. The
    // letter ç is 0xE7 in Latin-1 and stands alone, so the low byte is zero: 0xE700.
    EXPECT_EQ(modbus.log->writes[1].values[16], 0xE700);
    // The order matters as well as the lengths; together the pauses add 1.7 seconds to a send.
    EXPECT_EQ(clock.pauses,
              (std::vector<microseconds>{seconds(1), milliseconds(300), milliseconds(400)}));
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.text(Control::Line1), "AB") << "the fields keep their text";
}

TEST_F(TextSend, TwoSendsReuseTheChannelAndEachWaitsASecondFirst)
{
    connect();
    click(Control::SendText);
    clock.pauses.clear();
    click(Control::SendText);
    // The second send finds the channel open and does not open it again. Two writes per send make
    // four in the log.
    EXPECT_EQ(modbus.log->opens, 1);
    EXPECT_EQ(modbus.log->writes.size(), 4u);
    ASSERT_FALSE(clock.pauses.empty());
    EXPECT_EQ(clock.pauses.front(), seconds(1));
}

TEST_F(TextSend, CharactersOutsideLatin1AreRefusedAndNothingMoves)
{
    connect();
    // The ç fits in Latin-1 but the euro sign does not, so the message must name the euro sign.
    typeLines("preço 10 €", "ok");
    click(Control::SendText);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_NE(window.messages[0].find("€"), std::string::npos) << window.messages[0];
    // The text is checked before the port changes hands, so a refusal costs neither an open nor a
    // close.
    EXPECT_EQ(modbus.log->opens, 0);
    EXPECT_TRUE(program.arduino()->isOpen()) << "the raw channel keeps the port";
}

TEST_F(TextSend, AFailedWriteIsReported)
{
    connect();
    modbus.log->failWrites = true;
    click(Control::SendText);
    ASSERT_EQ(window.messages.size(), 1u);
    // The message names register 12901, the first of the two writes, and the single message shows
    // that the failure is reported once.
    EXPECT_NE(window.messages[0].find("12901"), std::string::npos) << window.messages[0];
}

TEST_F(TextSend, LoadHandsThePortBackAndWritesTheCommandAgain)
{
    connect();
    const std::string picture = writePicture(filePath("a.png"));
    window.answers.push_back(picture);
    click(Control::ChooseFile);
    click(Control::SendText);
    // From here the log holds only what the load writes after taking the port back.
    opener.log->bytes.clear();

    click(Control::LoadImage);
    EXPECT_EQ(modbus.log->closes, 1);
    EXPECT_FALSE(program.c());
    ASSERT_NE(program.arduino(), nullptr);
    EXPECT_TRUE(program.arduino()->isOpen());
    const auto command = modbusBytes();
    EXPECT_EQ(opener.log->bytes, std::vector<std::uint8_t>(command.begin(), command.end()));
}

TEST_F(TextSend, AnUploadAfterATextSendHandsThePortBackFirst)
{
    connect();
    chooseAndLoad(writePicture(filePath("a.png")));
    click(Control::SendText);
    // This also discards the command written by the load above, so a command found in the log
    // later was written by the upload itself.
    opener.log->bytes.clear();

    click(Control::SendImage);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(program.b());
    EXPECT_FALSE(program.c());
    const auto command = modbusBytes();
    // After the hand-over the command must go out again ahead of the image, although the picture
    // had been loaded before.
    std::vector<std::uint8_t> expected(command.begin(), command.end());
    expected.insert(expected.end(), program.imgc().begin(), program.imgc().end());
    EXPECT_EQ(opener.log->bytes, expected);
}

TEST_F(TextSend, DisconnectClosesBothAndTheNextSendOpensOnTheNewPort)
{
    connect();
    click(Control::SendText);
    click(Control::Connect); // disconnect
    EXPECT_EQ(modbus.log->closes, 1);
    EXPECT_FALSE(program.c());

    // Picks the second listed port. A Modbus channel kept from the first connection would still
    // write to the old one.
    static_cast<QComboBox *>(control(Control::PortSelector))->setCurrentIndex(1);
    connect();
    click(Control::SendText);
    EXPECT_EQ(modbus.log->opens, 2);
    EXPECT_EQ(modbus.log->writes.back().port, "/dev/ttyUSB1");
}

TEST_F(TextSend, AChannelThatCannotOpenIsReportedAndTheNextLoadReopensTheRawChannel)
{
    connect();
    // The raw channel has given up the port by the time this open fails, so the load further down
    // has to reopen it.
    modbus.log->failOpen = true;
    click(Control::SendText);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_NE(window.messages[0].find("/dev/ttyUSB0"), std::string::npos);
    EXPECT_FALSE(program.c());

    window.messages.clear();
    chooseAndLoad(writePicture(filePath("a.png")));
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(program.arduino()->isOpen());
    EXPECT_TRUE(enabled(Control::SendImage));
}

TEST_F(TextSend, AConnectAfterALostLinkTakesThePortFromTheModbusChannel)
{
    connect();
    opener.log->failAfter = 0;
    chooseAndLoad(writePicture(filePath("a.png"))); // the start-of-image command fails: link lost
    ASSERT_FALSE(program.b());
    click(Control::SendText); // still allowed, and the Modbus channel takes the port
    ASSERT_EQ(program.portHolder(), PortHolder::Modbus);

    // Lifts the failure set above, so that the raw channel can work again on reconnecting.
    opener.log->failAfter = -1;
    click(Control::Connect);
    EXPECT_EQ(modbus.log->closes, 1) << "one holder at a time";
    EXPECT_EQ(program.portHolder(), PortHolder::Raw);
    EXPECT_TRUE(program.b());
    // The Modbus client must be gone as well, or two channels would claim the same port.
    EXPECT_EQ(program.client(), nullptr);
}

} // namespace
