/*
 * Converts between UTF-8 and wchar_t strings, replacing what can't be read instead of failing.
 * Both directions pass through single code points: decode takes one off the front of the bytes and
 * appendUtf8 writes one out, while the two public functions split and join surrogate pairs where
 * wchar_t has 16 bits.
 */
#include "wide_text.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr bool kUtf16 = sizeof(wchar_t) == 2;

bool continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The code point at the start of text, and how many bytes it took; a bad
// sequence gives U+FFFD and the length of its maximal subpart (at least 1).
char32_t decode(std::string_view text, std::size_t *length)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // The text must not be empty; the loop in wideOf sees to that.
    const unsigned char lead = byte(0);
    *length = 1;
    if (lead < 0x80)
        return lead;
    int needed = 0;
    char32_t point = 0;
    // The second byte's range narrows for some leads, which rules out overlong
    // forms, surrogates and points past U+10FFFF (Unicode 15.0, table 3-7).
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        point = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        point = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        // Stray continuation bytes, 0xC0, 0xC1 and 0xF5 upwards end here with length 1.
        return kReplacement;
    }
    // The length grows only after a byte fits, so the byte that breaks a sequence is read again as
    // a new start: E2 82 41 gives U+FFFD for two bytes, then "A".
    for (int i = 1; i <= needed; ++i) {
        if (std::size_t(i) >= text.size())
            return kReplacement;
        const unsigned char next = byte(std::size_t(i));
        const bool fits = i == 1 ? next >= low && next <= high : continuation(next);
        if (!fits)
            return kReplacement;
        point = (point << 6) | (next & 0x3F);
        *length = std::size_t(i) + 1;
    }
    return point;
}

// Expects no surrogate and nothing past U+10FFFF; utf8Of replaces those first.
void appendUtf8(std::string *out, char32_t point)
{
    if (point < 0x80) {
        *out += char(point);
    } else if (point < 0x800) {
        *out += char(0xC0 | (point >> 6));
        *out += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        *out += char(0xE0 | (point >> 12));
        *out += char(0x80 | ((point >> 6) & 0x3F));
        *out += char(0x80 | (point & 0x3F));
    } else {
        *out += char(0xF0 | (point >> 18));
        *out += char(0x80 | ((point >> 12) & 0x3F));
        *out += char(0x80 | ((point >> 6) & 0x3F));
        *out += char(0x80 | (point & 0x3F));
    }
}

bool surrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

} // namespace

std::wstring wideOf(std::string_view utf8)
{
    std::wstring wide;
    // Enough for the whole result, since no sequence gives more units than it has bytes.
    wide.reserve(utf8.size());
    while (!utf8.empty()) {
        std::size_t length = 0;
        const char32_t point = decode(utf8, &length);
        utf8.remove_prefix(length);
        if (kUtf16 && point >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
            wide += wchar_t(0xD800 + ((point - 0x10000) >> 10));
            wide += wchar_t(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            wide += wchar_t(point);
        }
    }
    return wide;
}

std::string utf8Of(std::wstring_view wide)
{
    std::string utf8;
    utf8.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t point = char32_t(std::uint32_t(wide[i]));
        if (kUtf16 && point >= 0xD800 && point <= 0xDBFF && i + 1 < wide.size()) {
            const char32_t next = char32_t(std::uint32_t(wide[i + 1]));
            if (next >= 0xDC00 && next <= 0xDFFF) {
                point = 0x10000 + ((point - 0xD800) << 10) + (next - 0xDC00);
                // The low half is used up with its high half.
                ++i;
            }
        }
        // Values past U+10FFFF can arise only where wchar_t has 32 bits.
        if (surrogate(point) || point > 0x10FFFF)
            point = kReplacement;
        appendUtf8(&utf8, point);
    }
    return utf8;
}
