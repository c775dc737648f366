#pragma once

#include "emulator_event.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The device's side of the serial line: Modbus RTU requests to slave 1 and,
// after the start-of-image command, the raw transfer image. Time comes in
// from outside so that a stalled stream can be tested without waiting.
class StreamParser {
public:
    // After idleTimeoutMs without a byte, a picture that stopped part-way is
    // given up as partial and an unfinished request as garbage. Before its
    // first byte a picture is awaited for as long as it takes, since the
    // operator presses "Enviar Imagem" when ready.
    explicit StreamParser(std::int64_t idleTimeoutMs);

    std::vector<EmulatorEvent> feed(const std::uint8_t *data, std::size_t size, std::int64_t nowMs);
    std::vector<EmulatorEvent> feed(const std::vector<std::uint8_t> &bytes, std::int64_t nowMs);
    std::vector<EmulatorEvent> tick(std::int64_t nowMs);

    // The last complete transfer image; empty until one has arrived.
    const std::vector<std::uint8_t> &shownImage() const { return m_shown; }
    const std::string &line1() const { return m_line1; }
    const std::string &line2() const { return m_line2; }
    std::uint16_t registerValue(std::uint16_t address) const { return m_registers[address]; }
    // Every holding register, as the writes left them.
    const std::vector<std::uint16_t> &registers() const { return m_registers; }
    bool expectingImage() const { return m_mode != Mode::Requests; }

private:
    // Armed: the command came but no picture byte yet, so a request may still
    // come first (a second load, or a text send before the upload).
    enum class Mode { Requests, Armed, Streaming };

    void scan(std::vector<EmulatorEvent> &events, bool stale);
    void takeImageBytes(std::vector<EmulatorEvent> &events);
    void handleRequest(std::size_t length, std::vector<EmulatorEvent> &events);
    void publish(EmulatorEvent &event, std::vector<EmulatorEvent> &events);
    void flushGarbage(std::vector<EmulatorEvent> &events);

    std::int64_t m_idleTimeoutMs;
    std::int64_t m_lastByteMs = 0;
    Mode m_mode = Mode::Requests;
    std::vector<std::uint8_t> m_pending; // bytes not yet understood
    std::vector<std::uint8_t> m_image;   // the picture being received
    std::vector<std::uint8_t> m_shown;
    std::vector<std::uint16_t> m_registers;
    bool m_textArmed = false;
    std::string m_line1;
    std::string m_line2;
    std::size_t m_garbage = 0;
};
