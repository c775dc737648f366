/*
 * Turns the two display lines from UTF-8 into Latin-1 bytes packed two to a register, and turns
 * registers back into UTF-8. On the way out each line is decoded character by character into its
 * own half of one byte buffer, while characters above U+00FF from both lines gather in one list.
 * The buffer is packed into the caller's registers only if that list stays empty. On the way back
 * the bytes are split out of the registers and re-encoded by the same helper that spells out the
 * refused characters.
 */
#include "register_block.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLatin1Last = 0xFF;

// length is the number of input bytes used up. It is at least 1 even for ill-formed input, so a
// loop that advances by it must end.
struct Decoded {
    char32_t code;
    std::size_t length;
};

bool inRange(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

// One character from text[at]. An ill-formed sequence gives U+FFFD for its
// longest valid-looking start (Unicode's "maximal subpart"), so a broken
// byte never swallows the character after it.
Decoded decodeOne(std::string_view text, std::size_t at)
{
    // at must lie inside text. Without the cast, a byte above 0x7F would be negative where char is
    // signed and would pass the ASCII test below.
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {lead, 1};

    std::size_t continuations = 0;
    // The range allowed for the next continuation byte. Some leads narrow it for the first one.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t code = 0;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (inRange(lead, 0xC2, 0xDF)) {
        continuations = 1;
        code = lead & 0x1F;
    } else if (inRange(lead, 0xE0, 0xEF)) {
        continuations = 2;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (inRange(lead, 0xF0, 0xF4)) {
        continuations = 3;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        // A stray continuation byte, C0, C1 or F5 and above can't start a character, so it is used
        // up alone.
        return {kReplacement, 1};
    }

    std::size_t length = 1;
    for (std::size_t i = 0; i < continuations; ++i) {
        if (at + length >= text.size())
            return {kReplacement, length};
        const auto byte = static_cast<unsigned char>(text[at + length]);
        // The offending byte is not counted, so the next call decodes it afresh: E2 82 41 gives
        // U+FFFD with length 2, then 'A'.
        if (!inRange(byte, low, high))
            return {kReplacement, length};
        // C3 A9, for example: 0x03 shifted by 6 is 0xC0, and with 0x29 it makes 0xE9.
        code = (code << 6) | (byte & 0x3F);
        ++length;
        // The narrowed range holds for the first continuation byte alone; the rest take the full
        // one.
        low = 0x80;
        high = 0xBF;
    }
    return {code, length};
}

// Appends without checking the code; callers pass a decoded character or a Latin-1 byte. U+00E9
// becomes C3 A9.
void appendUtf8(char32_t code, std::string *out)
{
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (code >> 18)));
        out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Fills the line's 32 bytes. Only the characters that are sent are checked:
// what comes after the 32nd is cut off anyway, so it can't be refused.
void encodeLine(std::string_view line, std::uint8_t *bytes, std::vector<char32_t> *refused)
{
    std::size_t at = 0;
    // i counts characters while at counts bytes. Positions past the end of a short line are not
    // touched, so the zero fill has to come from the caller.
    for (std::size_t i = 0; i < protocol::kTextLineChars && at < line.size(); ++i) {
        const Decoded c = decodeOne(line, at);
        at += c.length;
        if (c.code > kLatin1Last) {
            // The search keeps each refused character once and in order of first appearance,
            // across both lines.
            if (std::find(refused->begin(), refused->end(), c.code) == refused->end())
                refused->push_back(c.code);
            // A refused character still takes up one of the 32 positions.
            continue;
        }
        bytes[i] = static_cast<std::uint8_t>(c.code);
    }
}

} // namespace

bool textRegisters(const std::string &line1, const std::string &line2, TextRegisters *out,
                   std::string *unsupported)
{
    // The braces zero the buffer, which gives short lines their fill.
    std::array<std::uint8_t, 2 * protocol::kTextLineChars> bytes{};
    std::vector<char32_t> refused;
    encodeLine(line1, bytes.data(), &refused);
    encodeLine(line2, bytes.data() + protocol::kTextLineChars, &refused);

    if (!refused.empty()) {
        // Callers that only need the verdict may pass null here.
        if (unsupported != nullptr) {
            unsupported->clear();
            for (const char32_t code : refused) {
                if (!unsupported->empty())
                    unsupported->push_back(' ');
                appendUtf8(code, unsupported);
            }
        }
        return false;
    }
    // 'A' and 'B' (0x41, 0x42) become 0x4142.
    for (std::size_t k = 0; k < out->size(); ++k)
        (*out)[k] = static_cast<std::uint16_t>(bytes[2 * k] << 8 | bytes[2 * k + 1]);
    return true;
}

// registers must hold count values unless a zero byte comes first; a count of 0 gives an empty
// line.
std::string textLine(const std::uint16_t *registers, std::size_t count)
{
    std::string line;
    for (std::size_t i = 0; i < 2 * count; ++i) {
        const std::uint16_t reg = registers[i / 2];
        const auto c = static_cast<unsigned char>(i % 2 == 0 ? reg >> 8 : reg & 0xFF);
        if (c == 0)
            break;
        appendUtf8(c, &line);
    }
    return line;
}
