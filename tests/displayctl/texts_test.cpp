// The texts displayctl prints: trace lines, the closing summary, port links.
#include "port_details.h"
#include "terminal_progress.h"
#include "trace_printer.h"

#include "start_command.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

TEST(TracePrinter, DescribesEachFrameAndChecksItsCrc)
{
    const auto start = modbusBytes(1);
    std::vector<std::uint8_t> badCrc(start.begin(), start.end());
    // Only the last CRC byte is flipped, 4F becoming B0, so the register and value still decode
    // and the message can name the right CRC, 84 4F.
    badCrc[7] ^= 0xFF;
    struct Case {
        std::vector<std::uint8_t> frame;
        bool answer;
        std::string text;
    };
    // The first two cases pass identical bytes, so only the answer flag turns "escreve" into
    // "confirma". In the block answer 3E 80 is 16000 and 00 20 is 32 registers, hence the last one
    // is 16000 + 32 - 1 = 16031. In the exception, 86 is function 6 with the high bit set,
    // followed by code 2.
    const Case cases[] = {
        {{start.begin(), start.end()}, false, "escravo 1, escreve registrador 27001 = 1, CRC ok"},
        {{start.begin(), start.end()}, true, "escravo 1, confirma registrador 27001 = 1, CRC ok"},
        {badCrc, true, "confirma registrador 27001 = 1, CRC errado (o certo seria 84 4F)"},
        {{0x01, 0x10, 0x3E, 0x80, 0x00, 0x20, 0xCD, 0xD1},
         true,
         "confirma registradores 16000 a 16031 (32), CRC ok"},
        {{0x01, 0x86, 0x02, 0xC3, 0xA1}, true, "exceção 2 à função 6, CRC ok"},
        {{0x01, 0x06}, true, "quadro curto demais"},
    };
    for (const Case &c : cases) {
        const std::string text = TracePrinter::describe(c.frame.data(), c.frame.size(), c.answer);
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
}

TEST(TracePrinter, WritesOneTimestampedLinePerEvent)
{
    char *buffer = nullptr;
    std::size_t size = 0;
    std::FILE *out = open_memstream(&buffer, &size);
    ASSERT_NE(out, nullptr);
    {
        // 12:34:56.789 local time, whatever the zone.
        std::tm local{};
        // Years count from 1900 and months from 0, so this is December 2026.
        local.tm_year = 126;
        local.tm_mon = 11;
        local.tm_mday = 16;
        local.tm_hour = 12;
        local.tm_min = 34;
        local.tm_sec = 56;
        // A negative value lets mktime work out whether daylight saving time applies; a wrong
        // fixed value could shift the hour.
        local.tm_isdst = -1;
        const auto at = std::chrono::system_clock::from_time_t(std::mktime(&local)) +
                        std::chrono::milliseconds(789);
        // The injected clock returns the same instant on every call, which makes the timestamps
        // predictable.
        TracePrinter printer(out, [at] { return at; });
        const auto start = modbusBytes(1);
        printer.frameSent(start.data(), start.size());
        printer.rawBlock(3, 106, 442);
        printer.noAnswer("Connection timed out");
    }
    // The printer's scope has ended, so it no longer uses the stream. Closing flushes it and
    // settles the buffer and size, which must not be read before; the buffer is then ours to free.
    std::fclose(out);
    const std::string text(buffer, size);
    std::free(buffer);
    EXPECT_EQ(text, "12:34:56.789 -> 01 06 69 79 00 01 84 4F  escravo 1, escreve registrador "
                    "27001 = 1, CRC ok\n"
                    "12:34:56.789 -> imagem: bloco 3/106, 442 bytes\n"
                    "12:34:56.789 !! sem resposta: Connection timed out\n");
}

TEST(TerminalProgress, SummaryGivesBytesTimeAndRate)
{
    // The rate counts 1000 bytes per kB and uses the unrounded time: 46852 / 0.25 gives 187,4,
    // whereas the displayed 0,3 s would give 156,2. Zero seconds must yield a zero rate, not a
    // division by zero.
    EXPECT_EQ(TerminalProgress::summary(46852, 4.1), "46852 bytes em 4,1 s (11,4 kB/s)");
    EXPECT_EQ(TerminalProgress::summary(46852, 0.25), "46852 bytes em 0,3 s (187,4 kB/s)");
    EXPECT_EQ(TerminalProgress::summary(0, 0), "0 bytes em 0,0 s (0,0 kB/s)");
}

TEST(PortDetails, FindsTheLinksThatPointAtThePort)
{
    namespace fs = std::filesystem;
    const TempDir scratch("displayctl");
    const fs::path dir = scratch.path();
    fs::create_directories(dir / "by-id");
    std::ofstream(dir / "ttyUSB0") << "";
    std::ofstream(dir / "ttyUSB1") << "";
    fs::create_symlink(dir / "ttyUSB0", dir / "by-id" / "usb-FTDI_A50285BI-if00-port0");
    // This target is relative, so it has to be resolved from the link's own directory; the link
    // above has an absolute one. Both lookups must return the link's path, not its target.
    fs::create_symlink("../ttyUSB1", dir / "by-id" / "usb-Other-if00");
    EXPECT_EQ(linkTo((dir / "ttyUSB0").string(), (dir / "by-id").string()),
              (dir / "by-id" / "usb-FTDI_A50285BI-if00-port0").string());
    EXPECT_EQ(linkTo((dir / "ttyUSB1").string(), (dir / "by-id").string()),
              (dir / "by-id" / "usb-Other-if00").string());
    // No link points at this port, and the next call names a directory that does not exist; both
    // give an empty string, not an error.
    EXPECT_EQ(linkTo((dir / "ttyUSB2").string(), (dir / "by-id").string()), "");
    EXPECT_EQ(linkTo((dir / "ttyUSB0").string(), (dir / "none").string()), "");
}

} // namespace
