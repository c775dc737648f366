// displayctl send-image: the command and the image on the line, its trace,
// lines that fail or pace it, and an upload cut short.
#include "displayctl_fixture.h"

#include "child_process.h"
#include "emulator_process.h"
#include "image_generator.h"
#include "picture_file.h"
#include "protocol.h"
#include "pty_pair.h"
#include "render.h"
#include "start_command.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST_F(Displayctl, SendImageStreamsTheCommandAndTheImage)
{
    const std::string picture = writePicture(path("in.png"));
    PtyPair line;
    PtyCollector device(line.deviceEnd());
    const Outcome r = run({"send-image", line.programEnd(), picture});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");

    const auto command = modbusBytes();
    std::vector<unsigned char> expected(command.begin(), command.end());
    const GeneratedImage image = generateTransferImage(picture);
    expected.insert(expected.end(), image.bytes.begin(), image.bytes.end());
    EXPECT_EQ(device.waitFor(expected.size()), expected);
}

TEST_F(Displayctl, PortsThatCanNeverOpenFailAtOnceWithTheSystemsReason)
{
    // Few colours: the device shows it as it is, so no warning comes first.
    const std::string picture =
        writePicture(path("in.png"), 342, 134, [](int x, int) { return qRgb(x % 4 * 60, 0, 0); });
    const std::string regular = path("regular");
    std::ofstream(regular) << "not a port";
    const std::string locked = path("locked");
    std::ofstream(locked) << "";
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    struct Case {
        std::string port;
        int error;
    };
    std::vector<Case> cases = {
        {path("missing"), ENOENT},
        {path(""), EISDIR},
        {regular, ENOTTY},
        {"/dev/null", ENOTTY},
    };
    // root opens a file without rights, so the refusal can only be shown to
    // another user; the connect policy's test covers it with a fake.
    if (geteuid() != 0)
        cases.push_back({locked, EACCES});
    for (const Case &c : cases) {
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{"send-image", c.port, picture},
              std::vector<std::string>{"send-text", c.port, "a", "b"}}) {
            SCOPED_TRACE(args[0] + " " + c.port);
            const Outcome r = run(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(
                r.err.rfind("displayctl: Não foi possível conectar a porta " + c.port + ": ", 0),
                0u)
                << r.err;
            EXPECT_NE(r.err.find(std::strerror(c.error)), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("dialout") != std::string::npos, c.error == EACCES) << r.err;
            // Only a port that was retried four times says so.
            EXPECT_EQ(r.err.find("tentativas"), std::string::npos) << "retried: " << r.err;
        }
    }
}

TEST_F(Displayctl, SendImageOfATransferImageArrivesByteForByte)
{
    std::string image(protocol::kTransferImageBytes, '\0');
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 31) ^ (i >> 8));
    const std::string file = path("in.bin");
    std::ofstream(file, std::ios::binary) << image;
    PtyPair line;
    PtyCollector device(line.deviceEnd());
    const Outcome r = run({"send-image", line.programEnd(), file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");

    const auto command = modbusBytes();
    std::string expected(command.begin(), command.end());
    expected += image;
    const auto got = device.waitFor(expected.size());
    EXPECT_EQ(std::string(got.begin(), got.end()), expected);
    // Not a terminal: no bar, only the closing line.
    EXPECT_NE(r.err.find("46852 bytes em "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('%'), std::string::npos) << r.err;
    EXPECT_EQ(run({"send-image", "-q", line.programEnd(), file}).err, "");
}

TEST_F(Displayctl, SendImageTraceShowsTheCommandAndTheBlocks)
{
    PtyPair line;
    PtyCollector device(line.deviceEnd());
    const Outcome r =
        run({"send-image", "--trace", line.programEnd(), writePicture(path("in.png"))});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto command = modbusBytes();
    char hex[32];
    std::snprintf(hex, sizeof hex, "%02X %02X", command[6], command[7]);
    EXPECT_NE(r.err.find(" -> 01 06 69 79 00 01 " + std::string(hex) +
                         "  escravo 1, escreve registrador 27001 = 1, CRC ok\n"),
              std::string::npos)
        << r.err;
    std::size_t blocks = 0;
    for (std::size_t at = r.err.find("imagem: bloco "); at != std::string::npos;
         at = r.err.find("imagem: bloco ", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, protocol::kUploadBlocks);
    EXPECT_NE(r.err.find("imagem: bloco 106/106, 442 bytes\n"), std::string::npos);
}

// The line fails under the picture: the command stops, nothing claims
// success, and the device shows no picture.
TEST_F(Displayctl, SendImageOverAFailingLineFails)
{
    const std::string picture = writePicture(path("in.png"));
    const DeviceFault faults[] = {
        {"pulled during the command", {"--drop-after", "4"}, "Porta desconectada."},
        {"pulled mid-upload", {"--drop-after", "20000"}, "Porta desconectada."},
        {"stops reading mid-upload", {"--stop-reading-after", "4420"}, "Porta desconectada."},
    };
    for (const DeviceFault &fault : faults) {
        SCOPED_TRACE(fault.name);
        EmulatorProcess emulator(DISPLAY_EMULATOR_PATH, fault.emulatorArgs);
        const std::string port = emulator.waitForPort(20s);
        ASSERT_FALSE(port.empty()) << emulator.log();
        const Outcome r = run({"send-image", port, picture});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(fault.inStderr), std::string::npos) << r.err;
        EXPECT_EQ(emulator.log().find("image complete"), std::string::npos) << emulator.log();
    }
}

TEST_F(Displayctl, SendImageToADeviceAtTheLinesPaceCompletes)
{
    EmulatorProcess emulator(DISPLAY_EMULATOR_PATH, {"--baud-pace"});
    const std::string port = emulator.waitForPort(20s);
    ASSERT_FALSE(port.empty());
    const auto start = std::chrono::steady_clock::now();
    const Outcome r = run({"send-image", port, writePicture(path("in.png"))});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(emulator.waitForLog("image complete 46852 bytes", 10s)) << emulator.log();
    // 46860 bytes of ten bit times each at 115200 baud.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 4s);
}

// Ctrl-C or a stop in the middle of a picture: the upload stops, the port
// stays held and quiet for the settle time, the command says so and exits
// as a shell reports the signal. The device gives the partial picture up in
// that quiet, so a send right after shows the whole new picture.
TEST_F(Displayctl, AnInterruptedUploadLeavesTheLineQuietAndTheNextIsWhole)
{
    const std::string picture = writePicture(path("in.png"));
    const GeneratedImage image = generateTransferImage(picture);
    ASSERT_TRUE(image.ok);
    const std::vector<std::uint8_t> shown = renderTransferImage(image.bytes); // blue first
    const auto showsThePicture = [&](const QImage &screen) {
        if (screen.width() < protocol::kImageWidth || screen.height() < protocol::kImageHeight)
            return false;
        for (int y = 0; y < protocol::kImageHeight; ++y) {
            for (int x = 0; x < protocol::kImageWidth; ++x) {
                const std::uint8_t *p = &shown[4 * std::size_t(y * protocol::kImageWidth + x)];
                if ((screen.pixel(x, y) & RGB_MASK) != (qRgb(p[2], p[1], p[0]) & RGB_MASK))
                    return false;
            }
        }
        return true;
    };
    struct Case {
        int signal;
        int status;
        const char *name;
    };
    for (const Case c : {Case{SIGINT, 130, "SIGINT"}, Case{SIGTERM, 143, "SIGTERM"}}) {
        SCOPED_TRACE(c.name);
        // At the line's pace the picture takes 4 s, time to stop it halfway;
        // the device gives a partial picture up after 300 ms of quiet, less
        // than the settle time.
        EmulatorProcess emulator(DISPLAY_EMULATOR_PATH, {"--baud-pace", "--timeout-ms", "300"});
        const std::string port = emulator.waitForPort(20s);
        ASSERT_FALSE(port.empty()) << emulator.log();
        const pid_t pid =
            startProcess({DISPLAYCTL_PATH, "send-image", "--settle-ms", "800", port, picture},
                         {path("stdout")}, {path("stderr")});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(emulator.waitForLog("command image-mode=", 10s)) << emulator.log();
        std::this_thread::sleep_for(1500ms);
        ::kill(pid, c.signal);
        const auto signalled = std::chrono::steady_clock::now();
        EXPECT_EQ(waitForExit(pid), c.status);
        EXPECT_GE(std::chrono::steady_clock::now() - signalled, 800ms) << "the port held quiet";
        const std::string err = read(path("stderr"));
        EXPECT_NE(err.find("displayctl: " + port + ": envio da imagem interrompido por " + c.name),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("o dispositivo está descartando a imagem parcial"), std::string::npos)
            << err;
        // Given up in the quiet (on a busy machine the emulator may say so late).
        EXPECT_TRUE(emulator.waitForLog("image partial ", 5s)) << emulator.log();
        EXPECT_EQ(emulator.log().find("image complete"), std::string::npos) << emulator.log();

        const Outcome again = run({"send-image", port, picture});
        EXPECT_EQ(again.status, 0) << again.err;
        ASSERT_TRUE(emulator.waitForLog("image complete 46852 bytes", 10s)) << emulator.log();
        bool whole = false;
        for (int tries = 0; tries < 100 && !whole; ++tries) {
            whole = showsThePicture(QImage(QString::fromStdString(emulator.snapshotPath())));
            if (!whole)
                std::this_thread::sleep_for(50ms);
        }
        EXPECT_TRUE(whole) << "the device shows another picture";
        std::this_thread::sleep_for(500ms); // past the device's quiet time
        EXPECT_EQ(emulator.log().find("garbage"), std::string::npos) << emulator.log();
    }
}

// The trace's reader goes away ("2>&1 | head -2") or stderr is closed: the
// trace stops, the upload goes on to the end.
TEST_F(Displayctl, ATraceWhoseReaderGoesAwayNeverStopsTheUpload)
{
    const std::string picture = writePicture(path("in.png"));
    {
        SCOPED_TRACE("a reader that leaves after the first line");
        // At the line's pace, so that the trace has lines to write long after.
        EmulatorProcess emulator(DISPLAY_EMULATOR_PATH, {"--baud-pace"});
        const std::string port = emulator.waitForPort(20s);
        ASSERT_FALSE(port.empty()) << emulator.log();
        int trace[2];
        ASSERT_EQ(::pipe2(trace, O_CLOEXEC), 0);
        const pid_t pid = startProcess({DISPLAYCTL_PATH, "send-image", "--trace", port, picture},
                                       {path("stdout")}, {{}, trace[1]});
        ::close(trace[1]);
        char c = 0;
        while (::read(trace[0], &c, 1) == 1 && c != '\n') {
        }
        ::close(trace[0]);
        EXPECT_EQ(waitForExit(pid), 0) << "a signal or a failure ended it";
        EXPECT_TRUE(emulator.waitForLog("image complete 46852 bytes", 10s)) << emulator.log();
    }
    {
        SCOPED_TRACE("a closed stderr");
        PtyPair line;
        PtyCollector device(line.deviceEnd());
        const Outcome r =
            run({"send-image", "--trace", line.programEnd(), picture}, {}, "exec 2>&-");
        EXPECT_EQ(r.status, 0);
        // Only the command and the picture: no line of the trace in the port
        // that took the closed descriptor's number.
        const auto command = modbusBytes();
        std::vector<unsigned char> expected(command.begin(), command.end());
        const GeneratedImage image = generateTransferImage(picture);
        expected.insert(expected.end(), image.bytes.begin(), image.bytes.end());
        EXPECT_EQ(device.waitFor(expected.size() + 1, 500), expected);
    }
}

} // namespace
