/*
 * Splits incoming bytes into requests, picture data and noise, and reports each as events in the
 * order they came. Bytes wait in m_pending until scan can tell what they are; m_mode decides
 * whether they are matched as requests or go to the picture. The image command moves the mode from
 * Requests to Armed, the first bytes that can't be a request move it to Streaming, and a full
 * picture or a quiet line moves it back. The caller must call tick regularly, since feed alone
 * never gives up on unfinished input.
 */
#include "stream_parser.h"

#include "protocol.h"
#include "register_block.h"
#include "request_frame.h"

#include <algorithm>

// The register table gets its full size here and never grows; single writes index it directly.
StreamParser::StreamParser(std::int64_t idleTimeoutMs)
    : m_idleTimeoutMs(idleTimeoutMs), m_registers(protocol::kRegisterSpace, 0)
{
}

std::vector<EmulatorEvent> StreamParser::feed(const std::uint8_t *data, std::size_t size,
                                              std::int64_t nowMs)
{
    std::vector<EmulatorEvent> events;
    if (size == 0)
        return events;
    // An empty feed returned above, so it doesn't put off the idle timeout.
    m_lastByteMs = nowMs;
    std::size_t at = 0;
    while (at < size) {
        if (m_mode == Mode::Streaming) {
            // The picture is the bulk of the traffic: take it in one go.
            const std::size_t take =
                std::min(protocol::kTransferImageBytes - m_image.size(), size - at);
            m_image.insert(m_image.end(), data + at, data + at + take);
            at += take;
            takeImageBytes(events);
            continue;
        }
        // One byte at a time, since a byte may complete a request or start the picture, and the
        // bytes after it must then go the other way.
        m_pending.push_back(data[at++]);
        scan(events, false);
    }
    return events;
}

std::vector<EmulatorEvent> StreamParser::feed(const std::vector<std::uint8_t> &bytes,
                                              std::int64_t nowMs)
{
    return feed(bytes.data(), bytes.size(), nowMs);
}

std::vector<EmulatorEvent> StreamParser::tick(std::int64_t nowMs)
{
    std::vector<EmulatorEvent> events;
    // With a timeout of 500 and the last byte at 1000, a tick at 1499 does nothing and one at 1500
    // gives up.
    if (nowMs - m_lastByteMs < m_idleTimeoutMs)
        return events;
    // The line went quiet: what is left can't become a request any more.
    scan(events, true);
    // This comes after the stale scan, which may itself have started a picture: three held-back
    // bytes in Armed become a partial image of 3 bytes.
    if (m_mode == Mode::Streaming) {
        EmulatorEvent partial;
        partial.kind = EmulatorEvent::Kind::ImagePartial;
        partial.bytes = m_image.size();
        events.push_back(partial);
        m_image.clear();
        m_mode = Mode::Requests;
    }
    flushGarbage(events);
    return events;
}

void StreamParser::scan(std::vector<EmulatorEvent> &events, bool stale)
{
    while (!m_pending.empty()) {
        if (m_mode == Mode::Streaming) {
            takeImageBytes(events);
            if (m_mode == Mode::Streaming)
                return;
            continue;
        }
        const RequestMatch match = matchRequest(m_pending.data(), m_pending.size());
        if (match.result == RequestMatch::Result::Request) {
            // Noise seen before this request is reported first, to keep the events in line order.
            flushGarbage(events);
            handleRequest(match.length, events);
            // Erased after handling, because handleRequest reads the frame from the front of
            // m_pending.
            m_pending.erase(m_pending.begin(), m_pending.begin() + match.length);
            continue;
        }
        if (match.result == RequestMatch::Result::NeedMore && !stale)
            return;
        if (m_mode == Mode::Armed) {
            // Nothing is dropped here: the bytes that failed to match are the picture's first
            // ones, and the next round moves them into m_image.
            m_mode = Mode::Streaming;
            continue;
        }
        // Noise on the line: step over one byte and look again.
        ++m_garbage;
        m_pending.erase(m_pending.begin());
    }
}

void StreamParser::takeImageBytes(std::vector<EmulatorEvent> &events)
{
    const std::size_t take =
        std::min(protocol::kTransferImageBytes - m_image.size(), m_pending.size());
    m_image.insert(m_image.end(), m_pending.begin(), m_pending.begin() + take);
    m_pending.erase(m_pending.begin(), m_pending.begin() + take);
    if (m_image.size() < protocol::kTransferImageBytes)
        return;
    // The shown picture is replaced in one step when the new one is whole, so a partial transfer
    // leaves the old one in place.
    m_shown.swap(m_image);
    m_image.clear();
    m_mode = Mode::Requests;
    EmulatorEvent complete;
    complete.kind = EmulatorEvent::Kind::ImageComplete;
    complete.bytes = m_shown.size();
    events.push_back(complete);
}

void StreamParser::handleRequest(std::size_t length, std::vector<EmulatorEvent> &events)
{
    const std::uint8_t *frame = m_pending.data();
    EmulatorEvent event;
    event.kind = EmulatorEvent::Kind::RegisterWrite;
    event.function = frame[1];
    event.request.assign(frame, frame + length);
    if (event.function != protocol::kWriteSingleRegister &&
        event.function != protocol::kWriteMultipleRegisters) {
        // Reads change nothing; the answer is the caller's to give.
        event.kind = EmulatorEvent::Kind::OtherRequest;
        if (event.function == kReadHoldingRegisters) {
            event.address = requestWord(frame + 2);
            event.count = requestWord(frame + 4);
        }
        events.push_back(std::move(event));
        return;
    }
    event.address = requestWord(frame + 2);

    if (event.function == protocol::kWriteSingleRegister) {
        event.count = 1;
        event.value = requestWord(frame + 4);
        m_registers[event.address] = event.value;
        // A single-register write alone arms the picture; a block write that covers this register
        // just stores the value.
        if (event.address == protocol::kImageModeRegister &&
            event.value == protocol::kImageModeValue) {
            event.kind = EmulatorEvent::Kind::Command;
            m_mode = Mode::Armed;
            m_image.clear();
        }
    } else {
        event.count = requestWord(frame + 4);
        // The data words start at offset 7, after slave, function, address, count and the byte
        // count; word 1 is therefore at offset 9.
        event.value = requestWord(frame + 7);
        // A block that runs past the last register is answered with an
        // exception by a real slave; what fits is kept all the same.
        for (std::size_t i = 0; i < event.count && event.address + i < protocol::kRegisterSpace;
             ++i)
            m_registers[event.address + i] = requestWord(frame + 7 + 2 * i);
    }
    publish(event, events);
}

void StreamParser::publish(EmulatorEvent &event, std::vector<EmulatorEvent> &events)
{
    // The registers already hold the new values here, so one block write covering both the trigger
    // and the text can arm and show at once. Writing another value to the trigger disarms it.
    if (event.touches(protocol::kTextWriteRegister, 1))
        m_textArmed = m_registers[protocol::kTextWriteRegister] == protocol::kTextWriteValue;
    // Worked out before event is moved from.
    const bool showText =
        m_textArmed && event.touches(protocol::kTextBlockRegister, protocol::kTextBlockRegisters);
    events.push_back(std::move(event));
    if (!showText)
        return;
    // One arming shows one text; a further write to the block needs the trigger again.
    m_textArmed = false;
    const std::uint16_t *block = m_registers.data() + protocol::kTextBlockRegister;
    m_line1 = textLine(block, protocol::kTextLineRegisters);
    m_line2 = textLine(block + protocol::kTextLineRegisters, protocol::kTextLineRegisters);
    EmulatorEvent text;
    text.kind = EmulatorEvent::Kind::TextShown;
    text.line1 = m_line1;
    text.line2 = m_line2;
    events.push_back(text);
}

void StreamParser::flushGarbage(std::vector<EmulatorEvent> &events)
{
    if (m_garbage == 0)
        return;
    EmulatorEvent garbage;
    garbage.kind = EmulatorEvent::Kind::Garbage;
    garbage.bytes = m_garbage;
    events.push_back(garbage);
    m_garbage = 0;
}
