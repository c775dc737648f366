/*
 * Turns window events into work on a serial port that two channels hold in turn: the raw one for
 * pictures and the Modbus one for text. The dispatcher picks a handler by key, and the handlers
 * share the connected flag, both channels and the picture buffer. A picture is chosen, then
 * loaded, which converts it and sends the start command, then uploaded from the buffer. A text
 * send closes the raw channel, and the next load or upload takes the port back.
 */
#include "interface_with_modbus/program.h"

#include "image/image_generator.h"
#include "image/upload.h"
#include "interface_with_modbus/control_sets.h"
#include "interface_with_modbus/messages.h"
#include "link/serial_port_connect.h"
#include "text/messages.h"
#include "text/register_block.h"
#include "text/text_send.h"
#include "window/keys.h"

#include <algorithm>

namespace {

bool isAscii(const std::string &text)
{
    // The cast matters where char is signed: byte 0xC3 would otherwise read as -61 and pass the
    // comparison.
    return std::all_of(text.begin(), text.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of nothing but whitespace becomes empty, which onConnect treats as no port selected.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    // For " COM3\n" first is 1 and last is 4, so four characters are kept.
    return text.substr(first, last - first + 1);
}

} // namespace

Program::Program(Ui &window, Clock &clock, PortOpener &ports, ModbusOpener &modbus,
                 PortLister listPorts)
    : janela(window), m_clock(clock), m_ports(ports), m_modbus(modbus),
      m_listPorts(std::move(listPorts))
{
}

Program::~Program() = default;

void Program::dispatch(const std::string &key)
{
    // onClose has already closed the channels, so a late event must not reach a handler that could
    // open one again.
    if (m_finished)
        return;
    // The preview follows the text fields on every event, before it is examined.
    janela.setText(keys::kPreviewLine1, janela.text(keys::kLine1));
    janela.setText(keys::kPreviewLine2, janela.text(keys::kLine2));

    if (key == keys::kWindowClosed)
        onClose();
    else if (key == keys::kSendImage)
        onUpload();
    else if (key == keys::kRefresh)
        onRefresh();
    else if (key == keys::kLoadImage)
        onLoad();
    else if (key == keys::kChooseFile)
        onSelectFile();
    else if (key == keys::kConnect)
        onConnect();
    else if (key == keys::kSendText)
        onSendText();
}

void Program::onClose()
{
    if (b && arduino)
        arduino->close();
    closeModbus();
    m_finished = true;
}

void Program::onRefresh()
{
    janela.setPorts(m_listPorts());
}

std::string Program::selectedPort() const
{
    return trimmed(janela.text(keys::kPortSelector));
}

void Program::onConnect()
{
    const std::string port = selectedPort();
    if (port.empty()) {
        janela.message(messages::kNoPortSelected);
        return;
    }
    // The same button connects and disconnects, and b decides which. The port check above comes
    // first, so disconnecting also needs a port in the selector.
    if (b) {
        applyDisconnected();
        return;
    }
    b = serialPortConnect(port, arduino, m_ports, m_clock,
                          [this](const std::string &text) { janela.message(text); });
    if (b)
        applyConnected();
}

void Program::applyConnected()
{
    applyControls(janela, kConnectedControls);
}

void Program::applyDisconnected()
{
    applyControls(janela, kDisconnectedControls);
    if (arduino)
        arduino->close();
    closeModbus();
    b = false;
}

void Program::linkLost()
{
    janela.message(messages::kPortLost);
    applyControls(janela, kLinkLostControls);
    if (arduino)
        arduino->close();
    b = false;
}

void Program::closeModbus()
{
    if (client)
        client->close();
    client.reset();
    c = false;
}

void Program::onSelectFile()
{
    const std::string path = janela.chooseImageFile();
    // An empty path passes the ASCII test and gets its own message below. Either refusal leaves
    // the previously accepted path and buffer untouched.
    if (!isAscii(path)) {
        janela.message(messages::kPathNotAscii);
        return;
    }
    if (path.empty()) {
        janela.message(messages::kNoPathSelected);
        return;
    }
    file_path = path;
    janela.setText(keys::kFileField, path);
    janela.setEnabled(keys::kLoadImage, true);
    imgc.clear();
    // The buffer no longer holds a converted picture until this file is loaded.
    janela.setEnabled(keys::kSendImage, false);
}

bool Program::portHeldForText() const
{
    // After a text send the Modbus channel holds the port; after one whose
    // channel could not be opened, nobody does, though the operator is Connected.
    const bool rawClosed = !arduino || !arduino->isOpen();
    // c covers a Modbus channel that was opened, even if its send then failed. The second half
    // covers a failed open: onSendText had already closed the raw channel, while b stayed true.
    return c || (b && rawClosed);
}

void Program::takePortBack()
{
    // The Modbus channel has to let go of the port before the raw one opens it. The connect result
    // is not kept: if the raw channel stays closed, the start command that follows fails and leads
    // to linkLost.
    closeModbus();
    serialPortConnect(selectedPort(), arduino, m_ports, m_clock,
                      [this](const std::string &text) { janela.message(text); });
}

bool Program::imageGenerator(const std::string &path)
{
    GeneratedImage image = generateTransferImage(
        path, [this](int row) { janela.setProgress(keys::kConversionBar, row); });
    if (!image.ok) {
        if (image.wrongSize)
            janela.setEnabled(keys::kLoadImage, false);
        janela.message(image.error);
        return false;
    }
    // The buffer is replaced only after a successful conversion, so a failed one leaves it as it
    // was.
    imgc = std::move(image.bytes);
    return true;
}

bool Program::writeStartOfImage()
{
    // A missing or closed channel also gives false here, so callers need no check of their own.
    const bool ok = writeStartCommand(arduino.get());
    if (!ok)
        linkLost();
    janela.setProgress(keys::kUploadBar, 0);
    janela.setText(keys::kPercent, "0 %");
    return ok;
}

void Program::onLoad()
{
    if (portHeldForText())
        takePortBack();
    const bool ok = imageGenerator(file_path);
    if (ok)
        janela.showImage(file_path);
    // Loading is switched off whether or not the conversion worked; choosing a file or finishing
    // an upload attempt switches it on again.
    janela.setEnabled(keys::kLoadImage, false);
    if (ok) {
        janela.setEnabled(keys::kSendImage, true);
        writeStartOfImage();
    }
}

void Program::onUpload()
{
    // Without a text send in between, the start command from onLoad still stands and the picture
    // bytes can follow directly.
    bool ready = true;
    if (portHeldForText()) {
        // A text send took the port: hand it back and announce the picture again.
        takePortBack();
        ready = writeStartOfImage();
    }
    if (ready) {
        const bool sent =
            sendBytes(imgc, arduino.get(), m_clock, [this](int blocks, const std::string &percent) {
                janela.setProgress(keys::kUploadBar, blocks);
                janela.setText(keys::kPercent, percent);
            });
        if (!sent)
            linkLost();
    }
    janela.setEnabled(keys::kSendImage, false);
    janela.setEnabled(keys::kLoadImage, true);
    janela.setProgress(keys::kConversionBar, 0);
}

void Program::onSendText()
{
    // The text is converted before any channel is touched, so unsupported characters leave the raw
    // link open and nothing is sent.
    TextRegisters registers{};
    std::string unsupported;
    if (!textRegisters(janela.text(keys::kLine1), janela.text(keys::kLine2), &registers,
                       &unsupported)) {
        janela.message(messages::unsupportedCharacters(unsupported));
        return;
    }
    if (arduino && arduino->isOpen()) {
        // Whatever is still on its way out must leave before the port changes hands.
        arduino->drain();
        arduino->close();
    }
    // A second text send in a row finds c set and reuses the open channel.
    if (!c) {
        const std::string port = selectedPort();
        std::string error;
        client = m_modbus.open(port, &error);
        if (!client) {
            janela.message(messages::modbusOpenFailed(port, error));
            return;
        }
    }
    // Set before sending, so a failed send still counts as holding the port until takePortBack or
    // a disconnect closes the channel.
    c = true;
    std::string failure;
    if (!sendTextRegisters(*client, registers, m_clock, &failure))
        janela.message(failure);
}
