/*
 * Runs the emulated display on Qt's event loop. Bytes arriving on the line and a periodic timer
 * both drive the parser, and the events it returns pass through one handler that logs them,
 * answers requests and redraws if the picture or text changed. The timer lets the parser notice
 * silence, when no bytes arrive to wake it. Both paths read the same elapsed clock, so their times
 * can be compared.
 */
#include "emulator.h"

#include "protocol.h"
#include "screen_render.h"
#include "serial_line.h"

#include <QSaveFile>

#include <algorithm>
#include <cstdio>

namespace {

void log(const std::string &line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

bool isTextRequest(const EmulatorEvent &event)
{
    return event.touches(protocol::kTextWriteRegister, 1) ||
           event.touches(protocol::kTextBlockRegister, protocol::kTextBlockRegisters);
}

// Written beside the target and renamed over it, so a reader never sees half a file.
void writeSnapshot(const QImage &screen, const QString &path)
{
    // Without commit() the target keeps its old content, so a failed save doesn't damage the last
    // snapshot.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !screen.save(&file, "PNG") || !file.commit())
        log("snapshot not written: " + file.errorString().toStdString());
}

} // namespace

// line is borrowed: it must not be null and must outlive this object.
Emulator::Emulator(SerialLine *line, const EmulatorOptions &options, QObject *parent)
    : QObject(parent), m_line(line), m_options(options), m_parser(options.timeoutMs),
      m_responder(line->peerPath(), line->fd()), m_notifier(line->fd(), QSocketNotifier::Read)
{
    if (!m_responder.ready())
        log("modbus answers disabled: " + m_responder.error());
    // Started before the notifier and timer are connected, as both handlers read it.
    m_clock.start();
    connect(&m_notifier, &QSocketNotifier::activated, this, &Emulator::readLine);
    connect(&m_ticker, &QTimer::timeout, this, &Emulator::tick);
    // A quarter of the timeout, held between 10 and 100 ms: 2000 gives 500, cut to 100, and 20
    // gives 5, raised to 10.
    m_ticker.start(std::clamp(options.timeoutMs / 4, 10, 100));
    // Gives screen() a picture, and writes the snapshot if asked, before any traffic arrives.
    render();
}

void Emulator::readLine()
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    const SerialLine::ReadResult result = m_line->readAvailable(&bytes, &error);
    // Fed before the result is looked at, so bytes that came along with a loss still count.
    handle(m_parser.feed(bytes, m_clock.elapsed()));
    if (result != SerialLine::ReadResult::Lost)
        return;
    // A lost descriptor can stay readable, and the notifier would then fire without end.
    m_notifier.setEnabled(false);
    log("line lost: " + error);
    emit lineLost();
}

void Emulator::tick()
{
    handle(m_parser.tick(m_clock.elapsed()));
}

void Emulator::handle(const std::vector<EmulatorEvent> &events)
{
    bool changed = false;
    for (const EmulatorEvent &event : events) {
        log(describe(event));
        answer(event);
        changed = changed || event.kind == EmulatorEvent::Kind::ImageComplete ||
                  event.kind == EmulatorEvent::Kind::TextShown;
    }
    // One redraw covers the whole batch, however many events changed the screen.
    if (changed)
        render();
}

void Emulator::answer(const EmulatorEvent &event)
{
    // An empty request marks an event that has nothing to answer.
    if (event.request.empty() || (m_options.silentText && isTextRequest(event)))
        return;
    if (!m_responder.reply(event.request))
        log("answer not sent: " + m_responder.error());
}

void Emulator::render()
{
    m_screen = renderScreen(m_parser.shownImage(), m_parser.line1(), m_parser.line2());
    if (!m_options.snapshotPath.isEmpty())
        writeSnapshot(m_screen, m_options.snapshotPath);
    emit screenChanged(m_screen);
}
