/*
 * Turns Modbus frames and upload blocks into readable trace lines. The public calls build a text
 * and pass it to line(), which alone stamps and writes it. For a frame that text is its hex dump
 * followed by describe(), which joins the decoded content and the CRC verdict. After a failed
 * write m_out is null and later calls print nothing.
 */
#include "trace_printer.h"

#include "displayctl_texts.h"

#include "crc16.h"
#include "protocol.h"

#include <ctime>

namespace {

constexpr std::uint8_t kExceptionFlag = 0x80;

std::string hex(const std::uint8_t *bytes, std::size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0)
            text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

unsigned word(const std::uint8_t *bytes)
{
    // Modbus sends register numbers and values high byte first: 01 2C is 300.
    return unsigned(bytes[0]) << 8 | bytes[1];
}

// Needs at least two bytes, which describe() ensures; the size tests guard the reads beyond them.
// Requests and answers keep the fields read here in the same places, so answer only picks the
// wording.
std::string content(const std::uint8_t *frame, std::size_t size, bool answer)
{
    const std::uint8_t function = frame[1];
    // An exception answer repeats the function with its top bit set and has five bytes: slave,
    // function, exception code and two of CRC. Function byte 0x90 is thus told as 16, the function
    // that was refused.
    if ((function & kExceptionFlag) != 0 && size == 5)
        return i18n::format(i18n::tr(texts::kTraceException), unsigned(frame[2]),
                            unsigned(function & ~kExceptionFlag));
    if (function == protocol::kWriteSingleRegister && size == 8)
        return i18n::format(
            i18n::tr(answer ? texts::kTraceConfirmsRegister : texts::kTraceWritesRegister),
            word(frame + 2), word(frame + 4));
    if (function == protocol::kWriteMultipleRegisters && size >= 8) {
        const unsigned first = word(frame + 2);
        const unsigned count = word(frame + 4);
        // The text names the last register, not just the count: first 10 and count 4 give 10 to
        // 13.
        return i18n::format(
            i18n::tr(answer ? texts::kTraceConfirmsRegisters : texts::kTraceWritesRegisters), first,
            first + count - 1, count);
    }
    return i18n::format(i18n::tr(texts::kTraceFunction), unsigned(function));
}

} // namespace

TracePrinter::TracePrinter(std::FILE *out, Now now) : m_out(out), m_now(std::move(now)) {}

std::string TracePrinter::describe(const std::uint8_t *frame, std::size_t size, bool answer)
{
    if (size < 4)
        return i18n::tr(texts::kTraceTooShort);
    const FrameCrc crc = receivedModbusCrc(frame, size);
    std::string text = i18n::format(i18n::tr(texts::kTraceSlave), unsigned(frame[0]),
                                    content(frame, size, answer).c_str());
    if (crc.good()) {
        text += std::string(", ") + i18n::tr(texts::kTraceCrcOk);
    } else {
        // The CRC travels low byte first, so the expected one is put in that order too: 0x1234
        // prints as 34 12 and can be compared with the last two bytes of the dump.
        const std::uint8_t expected[2] = {std::uint8_t(crc.computed & 0xFF),
                                          std::uint8_t(crc.computed >> 8)};
        text += ", " + i18n::format(i18n::tr(texts::kTraceCrcWrong), hex(expected, 2).c_str());
    }
    return text;
}

void TracePrinter::frameSent(const std::uint8_t *frame, std::size_t size)
{
    line("->", hex(frame, size) + "  " + describe(frame, size, false));
}

void TracePrinter::frameReceived(const std::uint8_t *frame, std::size_t size)
{
    line("<-", hex(frame, size) + "  " + describe(frame, size, true));
}

void TracePrinter::noAnswer(const std::string &reason)
{
    line("!!", i18n::format(i18n::tr(texts::kTraceNoAnswer), reason.c_str()));
}

void TracePrinter::rawBlock(std::size_t block, std::size_t blocks, std::size_t bytes)
{
    line("->", i18n::format(i18n::tr(texts::kTraceBlock), block, blocks, bytes));
}

void TracePrinter::line(const char *direction, const std::string &text)
{
    if (m_out == nullptr)
        return;
    const auto now = m_now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder is the part within the second: 12345 ms leaves 345, printed as .345.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    std::fprintf(m_out, "%s.%03d %s %s\n", stamp, static_cast<int>(millis), direction,
                 text.c_str());
    // A reader that went away (EPIPE, as in "2>&1 | head") or a closed
    // stream ends the trace, never the sending it describes.
    if (std::fflush(m_out) != 0 || std::ferror(m_out) != 0)
        m_out = nullptr;
}
