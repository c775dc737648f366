#include "tools/display-emulator/text_line.h"

std::string textLine(const std::uint16_t *registers, std::size_t count)
{
    std::string line;
    for (std::size_t i = 0; i < 2 * count; ++i) {
        const std::uint16_t reg = registers[i / 2];
        const unsigned char c = static_cast<unsigned char>(i % 2 == 0 ? reg >> 8 : reg & 0xFF);
        if (c == 0)
            break;
        // Latin-1 is the first 256 code points, so two bytes of UTF-8 at most.
        if (c < 0x80) {
            line += static_cast<char>(c);
        } else {
            line += static_cast<char>(0xC0 | c >> 6);
            line += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return line;
}
