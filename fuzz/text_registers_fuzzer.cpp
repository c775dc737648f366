// The text register block from any two lines of bytes (meant as UTF-8): the
// 32 registers that the device reads back as the first 32 characters of
// each line, up to a NUL, or a refusal that names the characters it can't
// send and leaves the registers alone.
#include "fuzz_check.h"
#include "protocol.h"
#include "register_block.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

std::size_t characters(const std::string &utf8)
{
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return !isContinuation(static_cast<unsigned char>(c));
    }));
}

// Only characters of Latin-1, well formed: ASCII, or C2/C3 and one more byte.
bool allLatin1(const std::string &line)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x80)
            continue;
        if ((byte != 0xC2 && byte != 0xC3) || i + 1 >= line.size() ||
            !isContinuation(static_cast<unsigned char>(line[i + 1])))
            return false;
        ++i;
    }
    return true;
}

// What the device shows is the line's beginning: its first 32 characters,
// or fewer when the line is shorter or holds a NUL there.
void checkShown(const std::string &line, const std::string &shown)
{
    FUZZ_CHECK(line.compare(0, shown.size(), shown) == 0);
    FUZZ_CHECK(characters(shown) <= protocol::kTextLineChars);
    if (characters(shown) < protocol::kTextLineChars)
        FUZZ_CHECK(shown.size() == line.size() || line[shown.size()] == '\0');
}

// One code point of valid UTF-8 above U+00FF: what a refusal may name.
bool isOneWideCharacter(const std::string &utf8)
{
    if (utf8.size() < 2 || utf8.size() > 4 || characters(utf8) != 1)
        return false;
    const auto lead = static_cast<unsigned char>(utf8[0]);
    return utf8.size() > 2 || lead >= 0xC4;
}

void checkRefusal(const std::string &line1, const std::string &line2,
                  const std::string &unsupported)
{
    FUZZ_CHECK(!unsupported.empty());
    std::vector<std::string> named;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = unsupported.find(' ', start);
        named.push_back(unsupported.substr(start, space - start));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    const std::string replacement = "\xEF\xBF\xBD"; // U+FFFD, for an ill-formed sequence
    for (std::size_t i = 0; i < named.size(); ++i) {
        FUZZ_CHECK(isOneWideCharacter(named[i]));
        FUZZ_CHECK(std::count(named.begin(), named.end(), named[i]) == 1);
        FUZZ_CHECK(named[i] == replacement || line1.find(named[i]) != std::string::npos ||
                   line2.find(named[i]) != std::string::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string line1 = input.ConsumeRandomLengthString(200);
    const std::string line2 = input.ConsumeRemainingBytesAsString();

    TextRegisters registers;
    registers.fill(0xA5A5);
    const TextRegisters untouched = registers;
    std::string unsupported;
    const bool ok = textRegisters(line1, line2, &registers, &unsupported);
    if (allLatin1(line1) && allLatin1(line2))
        FUZZ_CHECK(ok);
    if (!ok) {
        FUZZ_CHECK(registers == untouched);
        checkRefusal(line1, line2, unsupported);
        return 0;
    }
    checkShown(line1, textLine(registers.data(), protocol::kTextLineRegisters));
    checkShown(line2, textLine(registers.data() + protocol::kTextLineRegisters,
                               protocol::kTextLineRegisters));
    return 0;
}
