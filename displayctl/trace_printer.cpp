#include "trace_printer.h"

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
    return unsigned(bytes[0]) << 8 | bytes[1];
}

std::string content(const std::uint8_t *frame, std::size_t size, bool answer)
{
    const std::uint8_t function = frame[1];
    if ((function & kExceptionFlag) != 0 && size == 5)
        return "exceção " + std::to_string(frame[2]) + " à função " +
               std::to_string(function & ~kExceptionFlag);
    if (function == protocol::kWriteSingleRegister && size == 8)
        return std::string(answer ? "confirma" : "escreve") + " registrador " +
               std::to_string(word(frame + 2)) + " = " + std::to_string(word(frame + 4));
    if (function == protocol::kWriteMultipleRegisters && size >= 8) {
        const unsigned first = word(frame + 2);
        const unsigned count = word(frame + 4);
        return std::string(answer ? "confirma" : "escreve") + " registradores " +
               std::to_string(first) + " a " + std::to_string(first + count - 1) + " (" +
               std::to_string(count) + ")";
    }
    return "função " + std::to_string(function);
}

} // namespace

TracePrinter::TracePrinter(std::FILE *out, Now now) : m_out(out), m_now(std::move(now)) {}

std::string TracePrinter::describe(const std::uint8_t *frame, std::size_t size, bool answer)
{
    if (size < 4)
        return "quadro curto demais";
    const std::uint16_t crc = modbusCrc16(frame, size - 2);
    const std::uint16_t carried = std::uint16_t(frame[size - 2] | frame[size - 1] << 8);
    std::string text = "escravo " + std::to_string(frame[0]) + ", " + content(frame, size, answer);
    if (crc == carried) {
        text += ", CRC ok";
    } else {
        const std::uint8_t expected[2] = {std::uint8_t(crc & 0xFF), std::uint8_t(crc >> 8)};
        text += ", CRC errado (o certo seria " + hex(expected, 2) + ")";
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
    line("!!", "sem resposta: " + reason);
}

void TracePrinter::rawBlock(std::size_t block, std::size_t blocks, std::size_t bytes)
{
    line("->", "imagem: bloco " + std::to_string(block) + "/" + std::to_string(blocks) + ", " +
                   std::to_string(bytes) + " bytes");
}

void TracePrinter::line(const char *direction, const std::string &text)
{
    if (m_out == nullptr)
        return;
    const auto now = m_now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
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
