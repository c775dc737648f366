/*
 * Runs the displayctl program as a child process and judges it from outside: by its exit status,
 * its two output streams, the files it leaves and what arrives at the far end of a serial line.
 * The tests call run and compare the result with the in-process generator or with the log of an
 * emulated device. The far end is a plain pty where the exact bytes matter, and an EmulatorProcess
 * where the device's answers or faults matter. An emulator has to report its port before run can
 * be given that port.
 */
#include "emulator_process.h"
#include "image_generator.h"
#include "protocol.h"
#include "pty_pair.h"
#include "start_command.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace std::chrono_literals;

// status keeps -1 when the program could not be started or was ended by a signal, so it cannot be
// mistaken for the exit codes 0, 1 and 2 that the tests expect.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class Displayctl : public testing::Test {
protected:
    Displayctl()
    {
        // mkdtemp puts the unique part of the name into the buffer it is given, so the pattern is
        // a mutable string. googletest builds a new fixture for each test, which gives each one a
        // directory of its own.
        std::string tmpl = (std::filesystem::temp_directory_path() / "displayctl.XXXXXX").string();
        m_dir = mkdtemp(tmpl.data());
    }
    ~Displayctl() override { std::filesystem::remove_all(m_dir); }

    std::string path(const std::string &name) const { return m_dir + "/" + name; }

    // setUp: shell commands run before displayctl takes the shell's place.
    Outcome run(std::vector<std::string> args, const std::string &setUp = {}) const
    {
        // The program goes in first and the shell, if wanted, in front of it. sh -c takes the word
        // after its script as $0 and the rest as $@, so the script's exec starts displayctl with
        // its arguments unsplit. exec keeps the process ID, so the wait below still gets
        // displayctl's own status.
        args.insert(args.begin(), DISPLAYCTL_PATH);
        if (!setUp.empty())
            args.insert(args.begin(), {"/bin/sh", "-c", setUp + "; exec \"$0\" \"$@\""});
        // These pointers lead into the strings of args, so args must not change from here until
        // the spawn.
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const std::string out = path("stdout"), err = path("stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        Outcome result;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = read(out);
        result.err = read(err);
        return result;
    }

    // A file that cannot be opened reads as an empty string, so a test that cares whether a file
    // exists has to ask the file system.
    static std::string read(const std::string &file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // At the default size there are 200 x 134 = 26800 different colours, since red repeats after
    // 200 columns: far more than a palette of 256 can hold. The save is checked with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    std::string writePicture(const std::string &name, int width = protocol::kImageWidth,
                             int height = protocol::kImageHeight) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x % 200, y, 90));
        const std::string file = path(name);
        EXPECT_TRUE(image.save(QString::fromStdString(file), "PNG"));
        return file;
    }

private:
    std::string m_dir;
};

TEST_F(Displayctl, ConvertWritesTheTransferImageAndItsPreview)
{
    const std::string picture = writePicture("in.png");
    const Outcome r = run({"convert", picture, path("out.bin"), "--preview", path("out.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string bytes = read(path("out.bin"));
    // The expected bytes come from the same generator called in this process, so the test shows
    // that the command writes that result unchanged, not that the result itself is right.
    const GeneratedImage expected = generateTransferImage(picture);
    ASSERT_TRUE(expected.ok);
    EXPECT_EQ(bytes, std::string(expected.bytes.begin(), expected.bytes.end()));
    const QImage preview(QString::fromStdString(path("out.png")));
    EXPECT_EQ(preview.size(), QSize(protocol::kImageWidth, protocol::kImageHeight));
}

TEST_F(Displayctl, RefusalsAndUsageErrorsHaveTheirExitCodes)
{
    // 134 wide and 342 high: the sides of a fitting picture swapped. The message gives the height
    // first, which is why it reads like the very size it refuses.
    const std::string wrong = writePicture("wrong.png", 134, 342);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string inStderr;
    };
    // Status 1 is for input that is refused, 2 for a command line that cannot be understood. The
    // two send cases name a port that does not exist and still expect the complaint about the
    // picture or the text, so bad input has to be reported ahead of a bad port.
    const Case cases[] = {
        {{"convert", wrong, path("x.bin")},
         1,
         "Imagem com dimensões inadequadas! Dimensões exigidas: 134x342"},
        {{"send-image", "/dev/ttyDoesNotExist", wrong}, 1, "134x342"},
        {{"send-text", "/dev/ttyDoesNotExist", "preço €", "x"}, 1, "€"},
        {{"convert", wrong}, 2, "Usage"},
        {{"frobnicate"}, 2, "Usage"},
        {{}, 2, "Usage"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.inStderr), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(path("x.bin"))) << "nothing half-written";
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("send-image"), std::string::npos);
}

// A disk that fills up under the output: the files there keep what they
// held, no partial file is left, and the command fails.
TEST_F(Displayctl, ConvertOntoAFullDiskLeavesTheOldFilesWhole)
{
    const std::string picture = writePicture("in.png");
    const std::string previous = "the previous contents\n";
    std::filesystem::create_directory(path("out"));
    // The temporary stream is destroyed at the end of this statement, so the old contents are in
    // the file before the program runs.
    std::ofstream(path("out/a.bin"), std::ios::binary) << previous;
    // Files may grow to 8 blocks of 512 bytes at most: the transfer image
    // does not fit, as on a full disk. The signal for it is ignored so that
    // the write fails instead of ending the process.
    const std::string fullDisk = "trap '' XFSZ; ulimit -f 8";
    struct Case {
        std::vector<std::string> args;
        const char *inStderr;
    };
    const Case cases[] = {
        {{"convert", picture, path("out/a.bin")}, "out/a.bin"},
        {{"convert", picture, path("out/new.bin")}, "out/new.bin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[2]);
        // Both settings outlive the shell's exec: the file size limit is inherited and an ignored
        // signal stays ignored. The limit is 8 x 512 = 4096 bytes against 46852 for the image,
        // while the short message on stderr, which is also a file here, fits.
        const Outcome r = run(c.args, fullDisk);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Não foi possível gravar o arquivo"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.inStderr), std::string::npos) << r.err;
    }
    EXPECT_EQ(read(path("out/a.bin")), previous);
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(path("out")))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, std::vector<std::string>{"a.bin"});

    // With room again the same command replaces the file whole.
    EXPECT_EQ(run({"convert", picture, path("out/a.bin")}).status, 0);
    EXPECT_EQ(read(path("out/a.bin")).size(), protocol::kTransferImageBytes);
}

TEST_F(Displayctl, SendImageStreamsTheCommandAndTheImage)
{
    const std::string picture = writePicture("in.png");
    PtyPair line;
    PtyCollector device(line.deviceEnd());
    const Outcome r = run({"send-image", line.programEnd(), picture});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");

    // The start command, 8 bytes, is followed directly by the 46852 bytes of the image.
    const auto command = modbusBytes();
    std::vector<unsigned char> expected(command.begin(), command.end());
    const GeneratedImage image = generateTransferImage(picture);
    expected.insert(expected.end(), image.bytes.begin(), image.bytes.end());
    EXPECT_EQ(device.waitFor(expected.size()), expected);
}

TEST_F(Displayctl, SendImageToAPortThatNeverOpensFails)
{
    const Outcome r = run({"send-image", "/dev/ttyDoesNotExist", writePicture("in.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Não foi possível conectar a porta /dev/ttyDoesNotExist"),
              std::string::npos)
        << r.err;
}

TEST_F(Displayctl, SendTextReachesTheDevice)
{
    EmulatorProcess emulator(DISPLAY_EMULATOR_PATH);
    const std::string port = emulator.waitForPort(20s);
    ASSERT_FALSE(port.empty());
    const Outcome r = run({"send-text", port, "Olá", "Linha 2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(emulator.waitForLog("text \"Olá\" \"Linha 2\"", 5s)) << emulator.log();
}

struct DeviceFault {
    const char *name;
    std::vector<std::string> emulatorArgs;
    const char *inStderr; // what the operator is told
};

// A device that answers the text requests wrongly or not at all: the send
// fails, names the first write, and the device shows no text.
TEST_F(Displayctl, SendTextToAFaultyDeviceFailsAndSaysWhy)
{
    // A reply that is 1000 ms late expects the same message as no reply at all, so the program's
    // own wait has to end sooner than that.
    const DeviceFault faults[] = {
        {"silent", {"--silent-text"}, "o dispositivo não respondeu"},
        {"late", {"--reply-late-ms", "1000"}, "o dispositivo não respondeu"},
        {"garbling", {"--bad-crc"}, "a resposta do dispositivo chegou corrompida"},
        {"refusing", {"--exception", "2"}, "o dispositivo recusou o pedido"},
        {"pulled line", {"--drop-after", "1"}, "Falha ao enviar o texto"},
    };
    for (const DeviceFault &fault : faults) {
        SCOPED_TRACE(fault.name);
        EmulatorProcess emulator(DISPLAY_EMULATOR_PATH, fault.emulatorArgs);
        const std::string port = emulator.waitForPort(20s);
        ASSERT_FALSE(port.empty()) << emulator.log();
        const Outcome r = run({"send-text", port, "a", "b"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("registrador 12901"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(fault.inStderr), std::string::npos) << r.err;
        EXPECT_EQ(emulator.log().find("text \""), std::string::npos) << emulator.log();
    }
}

// The line fails under the picture: the command stops, nothing claims
// success, and the device shows no picture.
TEST_F(Displayctl, SendImageOverAFailingLineFails)
{
    const std::string picture = writePicture("in.png");
    // The command is 8 bytes long, so 4 falls inside it, while 4420 and 20000 fall inside the
    // image that follows.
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
    const Outcome r = run({"send-image", port, writePicture("in.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    // The clock is read after this line has come, so the time runs until the device has the whole
    // image: 46860 x 10 / 115200 is about 4.07 s, and the bound is that rounded down.
    EXPECT_TRUE(emulator.waitForLog("image complete 46852 bytes", 10s)) << emulator.log();
    // 46860 bytes of ten bit times each at 115200 baud.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 4s);
}

} // namespace
