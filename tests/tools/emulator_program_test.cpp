/*
 * Starts the display emulator as a separate program, sends it a whole picture over its pty, and
 * checks what it shows by reading the snapshot file it writes. EmulatorProcess supplies the port
 * and the paths, startCommand and patternImage build the two messages, and pictureMismatches works
 * out the expected colours from the same formulas that made the image. The order matters: port
 * line, raw mode, command, its echo, image, then the wait for the snapshot.
 */
#include "link/crc16.h"
#include "link/protocol.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// The emulator run as a program on its own pty, owned by the test and
// stopped by its PID.
class EmulatorProcess {
public:
    EmulatorProcess() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "emulator.XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_dir = tmpl;
        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("pipe failed");
        m_stdout = out[0];
        const std::string snapshot = snapshotPath();
        const std::string log = logPath();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const char *argv[] = {DISPLAY_EMULATOR_PATH, "--no-window", "--snapshot", snapshot.c_str(),
                              "--timeout-ms",        "2000",        nullptr};
        const int rc = posix_spawn(&m_pid, DISPLAY_EMULATOR_PATH, &actions, nullptr,
                                   const_cast<char **>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // With this copy of the write end closed, the emulator's exit shows up as end of file in
        // waitForPort instead of as a wait until the limit.
        close(out[1]);
        if (rc != 0)
            throw std::runtime_error("display-emulator could not be started");
    }

    ~EmulatorProcess() {
        // kill with -1 would signal every process the user may signal, hence the check. The wait
        // makes sure that the emulator no longer writes into the directory when it is removed.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_stdout);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string snapshotPath() const { return m_dir + "/screen.png"; }
    std::string logPath() const { return m_dir + "/stderr.log"; }

    std::string log() const {
        std::ifstream file(logPath());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The slave path from the "PORT /dev/pts/N" line; empty if none came.
    std::string waitForPort(std::chrono::seconds limit) {
        // Only the first line counts: one without the prefix gives an empty string, as do end of
        // file and the deadline. "PORT /dev/pts/7" gives "/dev/pts/7". Reading byte by byte takes
        // nothing past the newline, and the 100 ms polls let the deadline be checked while the
        // emulator is silent.
        const std::string prefix = "PORT ";
        std::string line;
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            pollfd p{m_stdout, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char c = 0;
            if (read(m_stdout, &c, 1) != 1)
                break;
            if (c == '\n')
                return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
            line += c;
        }
        return {};
    }

private:
    std::string m_dir;
    pid_t m_pid = -1;
    int m_stdout = -1;
};

// Register and value go high byte first but the CRC low byte first, as Modbus RTU wants it: 6
// bytes and then 2 of CRC.
Bytes startCommand() {
    Bytes frame{protocol::kSlaveAddress,
                protocol::kWriteSingleRegister,
                std::uint8_t(protocol::kImageModeRegister >> 8),
                std::uint8_t(protocol::kImageModeRegister & 0xFF),
                std::uint8_t(protocol::kImageModeValue >> 8),
                std::uint8_t(protocol::kImageModeValue & 0xFF)};
    const std::uint16_t crc = modbusCrc16(frame.data(), frame.size());
    frame.push_back(crc & 0xFF);
    frame.push_back(crc >> 8);
    return frame;
}

// Palette entry i is (blue i, green 255 - i, red 7i); diagonal stripes of indices.
QRgb paletteColour(int i) {
    // Green differs for each i, so no two entries share a colour and a wrong index shows as a
    // wrong pixel. Red wraps: 7 x 40 = 280 becomes 24.
    return qRgb((i * 7) & 0xFF, 255 - i, i);
}

// The index grows by one per column and by three per row, and wraps: row 1, column 253 gives 256 %
// 256 = 0. A picture shifted by one row or column therefore does not match.
int patternIndex(int row, int col) {
    return (row * 3 + col) % 256;
}

// 256 entries of blue, green, red and 255 make 1024 bytes; one index per pixel follows, row by row
// from the top: 1024 + 342 x 134 = 46852.
Bytes patternImage() {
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

// A screen that is too small counts as wrong in every pixel, which also keeps pixel() in range; on
// a larger one only the top left part is compared. The mask leaves alpha out.
int pictureMismatches(const QImage &screen) {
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

// A write may take less than it is offered, so the rest is sent from where the last one stopped.
bool writeAll(int fd, const Bytes &bytes) {
    std::size_t at = 0;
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

// Comes back short at the limit, and may hold more than wanted, since one read takes up to 64
// bytes; either makes a comparison with the expected reply fail.
Bytes readFor(int fd, std::size_t wanted, std::chrono::seconds limit) {
    Bytes got;
    const auto deadline = Clock::now() + limit;
    while (got.size() < wanted && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        std::uint8_t buffer[64];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

TEST(DisplayEmulatorProgram, ShowsTheUploadedPictureInItsSnapshot) {
    EmulatorProcess emulator;
    const std::string port = emulator.waitForPort(std::chrono::seconds(20));
    ASSERT_FALSE(port.empty()) << emulator.log();

    const int fd = open(port.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << port;
    termios tio{};
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    // Without raw mode the terminal layer could echo input, translate line ends and act on control
    // characters, and the image holds every byte value.
    cfmakeraw(&tio);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);

    const Bytes command = startCommand();
    ASSERT_TRUE(writeAll(fd, command));
    // Answered like any Write Single Register: the request echoed.
    EXPECT_EQ(readFor(fd, command.size(), std::chrono::seconds(10)), command) << emulator.log();
    ASSERT_TRUE(writeAll(fd, patternImage()));

    // -1 means that no readable snapshot has been seen yet, as opposed to a count of wrong pixels.
    // A snapshot that is unreadable or does not match yet is loaded again until the deadline.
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

} // namespace
