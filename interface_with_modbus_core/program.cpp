#include "program.h"

#include "control_sets.h"
#include "controls.h"
#include "image_generator.h"
#include "program_messages.h"
#include "register_block.h"
#include "serial_port_connect.h"
#include "text_send.h"
#include "upload.h"

#include <algorithm>

namespace {

bool isAscii(const std::string &text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

Program::Program(Ui &window, Clock &clock, PortOpener &ports, ModbusOpener &modbus,
                 PortLister listPorts)
    : m_janela(window), m_clock(clock), m_ports(ports), m_modbus(modbus),
      m_listPorts(std::move(listPorts))
{
}

Program::~Program() = default;

void Program::mirrorTextLines()
{
    m_janela.setText(Control::PreviewLine1, m_janela.text(Control::Line1));
    m_janela.setText(Control::PreviewLine2, m_janela.text(Control::Line2));
}

void Program::dispatch(Control control)
{
    if (m_finished)
        return;
    // The preview follows the text fields on every event, before it is examined.
    mirrorTextLines();
    switch (control) {
    case Control::SendImage:
        onUpload();
        break;
    case Control::Refresh:
        onRefresh();
        break;
    case Control::LoadImage:
        onLoad();
        break;
    case Control::ChooseFile:
        onSelectFile();
        break;
    case Control::Connect:
        onConnect();
        break;
    case Control::SendText:
        onSendText();
        break;
    // A port choice or a key press in a text line needs nothing beyond the mirroring.
    case Control::PortSelector:
    case Control::Line1:
    case Control::Line2:
    // The rest are shown, never used.
    case Control::FileField:
    case Control::ConversionBar:
    case Control::UploadBar:
    case Control::Percent:
    case Control::ImageView:
    case Control::PreviewLine1:
    case Control::PreviewLine2:
        break;
    }
}

void Program::windowClosed()
{
    if (m_finished)
        return;
    mirrorTextLines();
    onClose();
}

void Program::onClose()
{
    handPortTo(PortHolder::Nobody);
    m_finished = true;
}

void Program::onRefresh()
{
    m_janela.setPorts(m_listPorts());
}

std::string Program::selectedPort() const
{
    return trimmed(m_janela.text(Control::PortSelector));
}

void Program::onConnect()
{
    const std::string port = selectedPort();
    if (port.empty()) {
        m_janela.message(messages::kNoPortSelected);
        return;
    }
    if (m_connected) {
        applyDisconnected();
        return;
    }
    m_connected = handPortTo(PortHolder::Raw);
    if (m_connected)
        applyConnected();
}

void Program::applyConnected()
{
    applyControls(m_janela, kConnectedControls);
}

void Program::applyDisconnected()
{
    applyControls(m_janela, kDisconnectedControls);
    handPortTo(PortHolder::Nobody);
    m_connected = false;
}

void Program::linkLost()
{
    m_janela.message(messages::kPortLost);
    applyControls(m_janela, kLinkLostControls);
    // Only a write on the raw channel fails into here; a Modbus channel is left alone.
    if (m_holder == PortHolder::Raw)
        handPortTo(PortHolder::Nobody);
    m_connected = false;
}

bool Program::handPortTo(PortHolder next)
{
    if (m_arduino) {
        // Whatever is still on its way out must leave before the Modbus master takes over.
        if (next == PortHolder::Modbus)
            m_arduino->drain();
        m_arduino->close();
        m_arduino.reset();
    }
    if (m_client) {
        m_client->close();
        m_client.reset();
    }
    m_holder = PortHolder::Nobody;

    const std::string port = selectedPort();
    switch (next) {
    case PortHolder::Nobody:
        return true;
    case PortHolder::Raw:
        if (!serialPortConnect(port, m_arduino, m_ports, m_clock)) {
            m_janela.message(messages::connectFailed(port));
            return false;
        }
        break;
    case PortHolder::Modbus: {
        PortFailure failure;
        m_client = m_modbus.open(port, &failure);
        if (!m_client) {
            m_janela.message(messages::modbusOpenFailed(port, failure));
            return false;
        }
        break;
    }
    }
    m_holder = next;
    return true;
}

void Program::onSelectFile()
{
    const std::string path = m_janela.chooseImageFile();
    if (!isAscii(path)) {
        m_janela.message(messages::kPathNotAscii);
        return;
    }
    if (path.empty()) {
        m_janela.message(messages::kNoPathSelected);
        return;
    }
    m_filePath = path;
    m_janela.setText(Control::FileField, path);
    m_janela.setControlEnabled(Control::LoadImage, true);
    m_imgc.clear();
    // The buffer no longer holds a converted picture until this file is loaded.
    m_janela.setControlEnabled(Control::SendImage, false);
}

bool Program::portHeldForText() const
{
    // After a text send the Modbus channel holds the port; after one whose
    // channel could not be opened, nobody does, though the operator is Connected.
    return m_holder == PortHolder::Modbus || (m_connected && m_holder == PortHolder::Nobody);
}

bool Program::imageGenerator(const std::string &path)
{
    GeneratedImage image = generateTransferImage(
        path, [this](int row) { m_janela.setProgress(Control::ConversionBar, row); });
    if (!image.ok) {
        if (image.refusal == ImageRefusal::WrongSize)
            m_janela.setControlEnabled(Control::LoadImage, false);
        m_janela.message(messages::imageRefused(image.refusal));
        return false;
    }
    m_imgc = std::move(image.bytes);
    return true;
}

bool Program::writeStartOfImage()
{
    const bool ok = writeStartCommand(m_arduino.get());
    if (!ok)
        linkLost();
    m_janela.setProgress(Control::UploadBar, 0);
    m_janela.setText(Control::Percent, "0 %");
    return ok;
}

void Program::onLoad()
{
    // The port comes back to the raw channel; a failure is told and the
    // start-of-image command then fails into the link-lost reaction.
    if (portHeldForText())
        handPortTo(PortHolder::Raw);
    const bool ok = imageGenerator(m_filePath);
    if (ok)
        m_janela.showImage(m_filePath);
    m_janela.setControlEnabled(Control::LoadImage, false);
    if (ok) {
        m_janela.setControlEnabled(Control::SendImage, true);
        writeStartOfImage();
    }
}

void Program::onUpload()
{
    bool ready = true;
    if (portHeldForText()) {
        // A text send took the port: hand it back and announce the picture again.
        handPortTo(PortHolder::Raw);
        ready = writeStartOfImage();
    }
    if (ready) {
        const bool sent = sendBytes(m_imgc, m_arduino.get(), m_clock,
                                    [this](int blocks, const std::string &percent) {
                                        m_janela.setProgress(Control::UploadBar, blocks);
                                        m_janela.setText(Control::Percent, percent);
                                    });
        if (!sent)
            linkLost();
    }
    m_janela.setControlEnabled(Control::SendImage, false);
    m_janela.setControlEnabled(Control::LoadImage, true);
    m_janela.setProgress(Control::ConversionBar, 0);
}

void Program::onSendText()
{
    TextRegisters registers{};
    std::string unsupported;
    if (!textRegisters(m_janela.text(Control::Line1), m_janela.text(Control::Line2), &registers,
                       &unsupported)) {
        m_janela.message(messages::unsupportedCharacters(unsupported));
        return;
    }
    // A second send reuses the Modbus channel that holds the port.
    if (m_holder != PortHolder::Modbus && !handPortTo(PortHolder::Modbus))
        return;
    if (const auto failure = sendTextRegisters(*m_client, registers, m_clock))
        m_janela.message(messages::textWriteFailed(*failure));
}
