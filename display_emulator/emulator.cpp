/*
 * Plays the device on an open line. The notifier calls readLine, which reads as much as the faults
 * allow and feeds the parser; the events that come back go through handle, which logs and answers
 * each and then redraws if the screen changed. A timer sends the parser's time-based events down
 * the same path. Text requests may be answered wrongly, late or not at all when a fault asks for
 * it. Once m_stopped is set, neither reading nor answering resumes.
 */
#include "emulator.h"

#include "fault_reply.h"
#include "protocol.h"
#include "register_read.h"
#include "screen_render.h"
#include "serial_line.h"

#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// 115200 baud with ten bit times per byte (8N1).
constexpr double kBytesPerMs = protocol::kBaudRate / 10.0 / 1000.0;
// The most a paced read takes in one go, so that a quiet spell does not let
// a burst through faster than the line would.
constexpr double kPaceBurst = 64;
// At 11.52 bytes a millisecond the line earns about 23 bytes in this time, well under the burst
// limit, so waiting this long loses no budget.
constexpr int kPaceRetryMs = 2;

void log(const std::string &line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Any overlap with the text registers counts, so a longer write that includes one of them is a
// text request too. Reads are not, because touches is false for them.
bool isTextRequest(const EmulatorEvent &event)
{
    return event.touches(protocol::kTextWriteRegister, 1) ||
           event.touches(protocol::kTextBlockRegister, protocol::kTextBlockRegisters);
}

// Written beside the target and renamed over it, so a reader never sees half a file.
void writeSnapshot(const QImage &screen, const QString &path)
{
    // The steps are chained, so a failed save does not reach commit and the previous snapshot
    // stays in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !screen.save(&file, "PNG") || !file.commit())
        log("snapshot not written: " + file.errorString().toStdString());
}

} // namespace

// Does not take ownership: the line must outlive the emulator. The screen is rendered at the end
// so that screen() has a picture before the first byte arrives.
Emulator::Emulator(SerialLine *line, const EmulatorOptions &options, QObject *parent)
    : QObject(parent), m_line(line), m_options(options), m_parser(options.timeoutMs),
      m_responder(line->peerPath(), line->fd()), m_notifier(line->fd(), QSocketNotifier::Read)
{
    if (!m_responder.ready())
        log("modbus answers disabled: " + m_responder.error());
    // Started before any read or tick, as both pass its elapsed time to the parser and must share
    // one time base.
    m_clock.start();
    connect(&m_notifier, &QSocketNotifier::activated, this, &Emulator::readLine);
    connect(&m_ticker, &QTimer::timeout, this, &Emulator::tick);
    // Checks four times per timeout, but at least 10 and at most 100 ms apart: a timeout of 200
    // gives 50, 2000 gives 100, and 1 gives 10 rather than a timer that fires without pause.
    m_ticker.start(std::clamp(options.timeoutMs / 4, 10, 100));
    render();
}

// How many bytes this read may take, with the faults that limit reading.
std::size_t Emulator::readLimit()
{
    const EmulatorFaults &faults = m_options.faults;
    // Starts unlimited, and each active fault can only lower it. A negative count means that fault
    // is off.
    long long limit = std::numeric_limits<long long>::max();
    if (faults.stopReadingAfter >= 0)
        limit = std::min(limit, faults.stopReadingAfter - m_bytesRead);
    if (faults.dropAfter >= 0)
        limit = std::min(limit, faults.dropAfter - m_bytesRead);
    if (faults.baudPace) {
        const qint64 now = m_clock.elapsed();
        // Adds what the line would have carried since the last call. From an empty budget, 5 ms
        // give 57.6 bytes, of which 57 may be read; the fraction stays for the next call. After 10
        // ms the 115.2 are cut to 64.
        m_paceBudget = std::min(kPaceBurst, m_paceBudget + double(now - m_paceAtMs) * kBytesPerMs);
        m_paceAtMs = now;
        limit = std::min(limit, static_cast<long long>(m_paceBudget));
    }
    // A negative limit would turn into a huge unsigned one.
    return static_cast<std::size_t>(std::max(0LL, limit));
}

void Emulator::readLine()
{
    if (m_stopped)
        return;
    const std::size_t limit = readLimit();
    std::vector<std::uint8_t> bytes;
    std::string error;
    SerialLine::ReadResult result = SerialLine::ReadResult::Nothing;
    // With nothing allowed the read is skipped and the result stays Nothing, so the checks below
    // still run.
    if (limit > 0)
        result = m_line->readAvailable(&bytes, &error, limit);
    if (!bytes.empty())
        emit dataArrived();
    m_bytesRead += static_cast<long long>(bytes.size());
    m_paceBudget -= static_cast<double>(bytes.size());
    // Parsed before the faults are checked, so requests complete within the limit are still
    // answered before the line is dropped or ignored.
    handle(m_parser.feed(bytes, m_clock.elapsed()));

    const EmulatorFaults &faults = m_options.faults;
    if (result == SerialLine::ReadResult::Lost) {
        // A lost line may keep reporting itself as readable, which would call this method again
        // and again.
        m_notifier.setEnabled(false);
        log("line lost: " + error);
        emit lineLost();
    } else if (faults.dropAfter >= 0 && m_bytesRead >= faults.dropAfter) {
        m_stopped = true;
        m_notifier.setEnabled(false);
        m_line->hangUp();
        log("fault: line dropped after " + std::to_string(m_bytesRead) + " bytes");
        emit lineLost();
    } else if (faults.stopReadingAfter >= 0 && m_bytesRead >= faults.stopReadingAfter) {
        // The line stays open and lineLost is not emitted: to the other side the device is just
        // silent.
        m_stopped = true;
        m_notifier.setEnabled(false);
        log("fault: reading stopped after " + std::to_string(m_bytesRead) + " bytes");
    } else if (faults.baudPace && limit == 0) {
        // The line has carried nothing new yet: look again shortly.
        m_notifier.setEnabled(false);
        // Unread bytes keep the notifier firing, so it is switched off for the pause instead of
        // spinning.
        QTimer::singleShot(kPaceRetryMs, this, [this] {
            if (!m_stopped)
                m_notifier.setEnabled(true);
        });
    }
}

void Emulator::tick()
{
    handle(m_parser.tick(m_clock.elapsed()));
}

// Answers go out before the drawing, so rendering and the snapshot do not delay them. However many
// events changed the screen, it is drawn once, after the last. A partial picture causes no redraw.
void Emulator::handle(const std::vector<EmulatorEvent> &events)
{
    bool changed = false;
    for (const EmulatorEvent &event : events) {
        log(describe(event));
        answer(event);
        changed = changed || event.kind == EmulatorEvent::Kind::ImageComplete ||
                  event.kind == EmulatorEvent::Kind::TextShown;
    }
    if (changed)
        render();
}

void Emulator::answer(const EmulatorEvent &event)
{
    // Events without a request, such as garbage, have nobody to answer.
    if (event.request.empty() || m_stopped)
        return;
    if (event.kind == EmulatorEvent::Kind::OtherRequest) {
        const ReadAnswer read = answerRead(event.request, m_parser.registers());
        if (read.exception != 0)
            log("exception " + std::to_string(read.exception));
        std::string error;
        if (!m_line->write(read.frame, &error))
            log("answer not sent: " + error);
        return;
    }
    const EmulatorFaults &faults = m_options.faults;
    // Tested first, so silence wins over the other text faults.
    if (isTextRequest(event) && faults.silentText)
        return;
    if (isTextRequest(event) && faults.answersText()) {
        answerFaultily(event);
        return;
    }
    if (!m_responder.reply(event.request))
        log("answer not sent: " + m_responder.error());
}

void Emulator::answerFaultily(const EmulatorEvent &event)
{
    const EmulatorFaults &faults = m_options.faults;
    // The faults add up: an exception or normal reply is built, its CRC may then be spoiled, and
    // the sending may be delayed.
    std::vector<std::uint8_t> reply =
        faults.exceptionCode != 0
            ? exceptionReply(event.request, static_cast<std::uint8_t>(faults.exceptionCode))
            : normalReply(event.request);
    if (faults.badCrc)
        reply = withBadCrc(std::move(reply));
    // Copies the reply, since a delayed call runs after this method has returned. The stop flag is
    // tested again at that point because the line may have been dropped meanwhile.
    const auto send = [this, reply] {
        std::string error;
        if (m_stopped)
            return;
        if (!m_line->write(reply, &error))
            log("answer not sent: " + error);
    };
    if (faults.replyLateMs > 0)
        QTimer::singleShot(faults.replyLateMs, this, send);
    else
        send();
}

void Emulator::render()
{
    m_screen = renderScreen(m_parser.shownImage(), m_parser.line1(), m_parser.line2());
    if (!m_options.snapshotPath.isEmpty())
        writeSnapshot(m_screen, m_options.snapshotPath);
    // Sent last, when screen() and the snapshot already hold, or have been tried with, the new
    // picture.
    emit screenChanged(m_screen);
}
