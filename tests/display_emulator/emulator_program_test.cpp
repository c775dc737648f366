/*
 * Runs the emulator as a child process and checks it from outside: the bytes it answers on its
 * port, the snapshot it saves and its exit status. The two tests that use the port keep one order:
 * wait for its name, open it raw, send the start command and read the echo, and only then send
 * what is under test. Reads and the wait for the picture have deadlines, so a missing answer ends
 * as a failed comparison.
 */
#include "child_process.h"
#include "crc16.h"
#include "emulator_process.h"
#include "modbus_request.h"
#include "protocol.h"
#include "start_command.h"
#include "raw_pty.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

Bytes withCrc(Bytes frame)
{
    appendModbusCrc(frame);
    return frame;
}

Bytes startCommand()
{
    const auto command = modbusBytes();
    return {command.begin(), command.end()};
}

// Palette entry i is (blue i, green 255 - i, red 7i); diagonal stripes of indices.
QRgb paletteColour(int i)
{
    // Red wraps past 255, so entry 37 has red 259 & 0xFF = 3; blue alone already keeps all 256
    // entries distinct.
    return qRgb((i * 7) & 0xFF, 255 - i, i);
}

int patternIndex(int row, int col)
{
    // A step down adds 3 and a step right adds 1, so a picture shifted by a pixel or with its axes
    // swapped doesn't match.
    return (row * 3 + col) % 256;
}

Bytes patternImage()
{
    // The palette goes first, 256 entries of 4 bytes in blue, green, red order, then one index
    // byte per pixel, row by row from the top.
    Bytes image;
    for (int i = 0; i < 256; ++i) {
        const QRgb c = paletteColour(i);
        image.insert(image.end(),
                     {std::uint8_t(qBlue(c)), std::uint8_t(qGreen(c)), std::uint8_t(qRed(c)), 255});
    }
    for (int row = 0; row < protocol::kImageHeight; ++row)
        for (int col = 0; col < protocol::kImageWidth; ++col)
            image.push_back(std::uint8_t(patternIndex(row, col)));
    return image;
}

int pictureMismatches(const QImage &screen)
{
    // A picture that is too small counts as wholly wrong, which also keeps pixel() inside the
    // image. A larger one is compared in its top left part only.
    if (screen.width() < protocol::kImageWidth || screen.height() < protocol::kImageHeight)
        return protocol::kImageWidth * protocol::kImageHeight;
    int wrong = 0;
    for (int row = 0; row < protocol::kImageHeight; ++row)
        for (int col = 0; col < protocol::kImageWidth; ++col)
            if ((screen.pixel(col, row) & RGB_MASK) !=
                (paletteColour(patternIndex(row, col)) & RGB_MASK))
                ++wrong;
    return wrong;
}

bool writeAll(int fd, const Bytes &bytes)
{
    std::size_t at = 0;
    // write() may take only part of the picture, so the rest is sent from where it stopped; an
    // interrupted call is simply repeated.
    while (at < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += std::size_t(n);
    }
    return true;
}

// Returns what came before the limit, perhaps fewer bytes than wanted. It can also return more, as
// a read takes up to 64 at once, so surplus bytes fail the caller's comparison.
Bytes readFor(int fd, std::size_t wanted, std::chrono::seconds limit)
{
    Bytes got;
    const auto deadline = Clock::now() + limit;
    while (got.size() < wanted && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Short waits bring a quiet line back to the deadline check every 100 ms.
        if (poll(&p, 1, 100) <= 0)
            continue;
        std::uint8_t buffer[64];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

TEST(DisplayEmulatorProgram, ShowsTheUploadedPictureInItsSnapshot)
{
    EmulatorProcess emulator(DISPLAY_EMULATOR_PATH);
    const std::string port = emulator.waitForPort(std::chrono::seconds(20));
    ASSERT_FALSE(port.empty()) << emulator.log();

    const int fd = openRaw(port);
    ASSERT_GE(fd, 0) << port;

    const Bytes command = startCommand();
    ASSERT_TRUE(writeAll(fd, command));
    // Answered like any Write Single Register: the request echoed.
    EXPECT_EQ(readFor(fd, command.size(), std::chrono::seconds(10)), command) << emulator.log();
    ASSERT_TRUE(writeAll(fd, patternImage()));

    // Stays -1 until a snapshot can be loaded, so one that never appears fails the test too.
    int wrong = -1;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (wrong != 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const QImage screen(QString::fromStdString(emulator.snapshotPath()));
        if (!screen.isNull())
            wrong = pictureMismatches(screen);
    }
    close(fd);
    EXPECT_EQ(wrong, 0) << emulator.log();
}

// Each answer fault as it appears on the wire, for a text request; the start
// command beside it is answered as a healthy device would.
TEST(DisplayEmulatorProgram, AnswerFaultsSpoilOnlyTheTextAnswers)
{
    const Bytes textWrite = withCrc(writeSingleRegisterRequest(protocol::kTextWriteRegister, 1));
    struct Case {
        std::vector<std::string> args;
        Bytes answer;
        std::chrono::milliseconds atLeast;
    };
    // Flipping every bit of the last byte spoils the CRC and leaves the rest of the echo intact.
    Bytes badCrc = textWrite;
    badCrc.back() ^= 0xFF;
    const Case cases[] = {
        {{}, textWrite, {}},
        {{"--bad-crc"}, badCrc, {}},
        {{"--exception", "3"},
         withCrc({protocol::kSlaveAddress, protocol::kWriteSingleRegister | 0x80, 3}),
         {}},
        {{"--reply-late-ms", "400"}, textWrite, std::chrono::milliseconds(400)},
        {{"--silent-text"}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "healthy" : c.args[0]);
        EmulatorProcess emulator(DISPLAY_EMULATOR_PATH, c.args);
        const std::string port = emulator.waitForPort(std::chrono::seconds(20));
        ASSERT_FALSE(port.empty()) << emulator.log();
        const int fd = openRaw(port);
        ASSERT_GE(fd, 0) << port;

        ASSERT_TRUE(writeAll(fd, startCommand()));
        // The echo has to be taken off the line here, or it would be read as the answer to the
        // text request.
        EXPECT_EQ(readFor(fd, 8, std::chrono::seconds(10)), startCommand());
        const auto sent = Clock::now();
        ASSERT_TRUE(writeAll(fd, textWrite));
        // For silence one byte is still asked for: with 0 wanted, readFor would return at once and
        // prove nothing. That case listens for a second, the others for up to ten.
        const Bytes answer = readFor(fd, std::max<std::size_t>(c.answer.size(), 1),
                                     std::chrono::seconds(c.answer.empty() ? 1 : 10));
        EXPECT_GE(Clock::now() - sent, c.atLeast);
        EXPECT_EQ(answer, c.answer) << emulator.log();
        close(fd);
    }
}

// A bad value for a fault switch is a usage error, before any line is opened.
TEST(DisplayEmulatorProgram, FaultSwitchesRefuseBadValues)
{
    // An exception code travels as one byte, so 256 is the first value too large for it.
    const std::vector<std::vector<std::string>> cases = {
        {"--reply-late-ms", "0"},  {"--reply-late-ms", "soon"}, {"--exception", "0"},
        {"--exception", "256"},    {"--drop-after", "0"},       {"--stop-reading-after", "-1"},
        {"--timeout-ms", "never"},
    };
    for (const auto &extra : cases) {
        SCOPED_TRACE(extra[0] + " " + extra[1]);
        std::vector<std::string> args = {DISPLAY_EMULATOR_PATH, "--no-window"};
        args.insert(args.end(), extra.begin(), extra.end());
        const pid_t pid = startProcess(args, {"/dev/null"}, {"/dev/null"});
        ASSERT_GE(pid, 0);
        EXPECT_EQ(waitForExit(pid), 2);
    }
}

} // namespace
