#include "child_process.h"
#include "emulator_process.h"
#include "image_generator.h"
#include "modbus_slave.h"
#include "picture_file.h"
#include "protocol.h"
#include "pty_pair.h"
#include "serial_ports.h"
#include "start_command.h"
#include "temp_dir.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class Displayctl : public testing::Test {
protected:
    Displayctl()
    {
        // strerror here in the user's language, as displayctl's QCoreApplication sets it.
        std::setlocale(LC_ALL, "");
    }

    std::string path(const std::string &name) const { return m_dir.file(name); }

    // stdoutPath: where the program's stdout goes instead of a file (a pty, say).
    // setUp: shell commands run before displayctl takes the shell's place.
    Outcome run(std::vector<std::string> args, const std::string &stdoutPath = {},
                const std::string &setUp = {}) const
    {
        args.insert(args.begin(), DISPLAYCTL_PATH);
        if (!setUp.empty())
            args.insert(args.begin(), {"/bin/sh", "-c", setUp + "; exec \"$0\" \"$@\""});
        const std::string out = stdoutPath.empty() ? path("stdout") : stdoutPath;
        const std::string err = path("stderr");
        Outcome result;
        const pid_t pid = startProcess(args, {out}, {err});
        if (pid >= 0)
            result.status = waitForExit(pid);
        result.out = stdoutPath.empty() ? read(out) : std::string();
        result.err = read(err);
        return result;
    }

    static std::string read(const std::string &file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    TempDir m_dir{"displayctl"};
};

TEST_F(Displayctl, ConvertWritesTheTransferImageAndItsPreview)
{
    const std::string picture = writePicture(path("in.png"));
    const Outcome r = run({"convert", picture, path("out.bin"), "--preview", path("out.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string bytes = read(path("out.bin"));
    const GeneratedImage expected = generateTransferImage(picture);
    ASSERT_TRUE(expected.ok);
    EXPECT_EQ(bytes, std::string(expected.bytes.begin(), expected.bytes.end()));
    const QImage preview(QString::fromStdString(path("out.png")));
    EXPECT_EQ(preview.size(), QSize(protocol::kImageWidth, protocol::kImageHeight));
}

TEST_F(Displayctl, RefusalsAndUsageErrorsHaveTheirExitCodes)
{
    const std::string wrong = writePicture(path("wrong.png"), 134, 342);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string inStderr;
    };
    const Case cases[] = {
        {{"convert", wrong, path("x.bin")},
         1,
         "Imagem com dimensões inadequadas! Dimensões exigidas: 134x342"},
        {{"send-image", "/dev/ttyDoesNotExist", wrong}, 1, "134x342"},
        {{"send-text", "/dev/ttyDoesNotExist", "preço €", "x"}, 1, "€"},
        {{"send-image", "/dev/ttyDoesNotExist", path("missing.png")}, 1, "missing.png: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.inStderr), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(path("x.bin"))) << "nothing half-written";
}

// A disk that fills up under the output: the files there keep what they
// held, no partial file is left, and the command fails.
TEST_F(Displayctl, ConvertOntoAFullDiskLeavesTheOldFilesWhole)
{
    const std::string picture = writePicture(path("in.png"));
    const std::string previous = "the previous contents\n";
    std::filesystem::create_directory(path("out"));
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
        const Outcome r = run(c.args, {}, fullDisk);
        EXPECT_EQ(r.status, 1);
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

TEST_F(Displayctl, HelpVersionAndUsageErrors)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string inStdout;
        std::string inStderr;
    };
    const std::string a = "/dev/ttyX", f = path("in.png");
    const Case cases[] = {
        {{"--version"}, 0, "displayctl ", ""},
        {{"--help"}, 0, "Uso: displayctl [opções] COMANDO", ""},
        {{"convert", "--help"}, 0, "Uso: displayctl convert [opções] ENTRADA.png", ""},
        {{"send-image", "-h"}, 0, "--settle-ms MS", ""},
        {{"send-text", "--help"}, 0, "--timeout-ms MS", ""},
        {{"list-ports", "--version"}, 0, "displayctl ", ""},
        {{}, 2, "", "displayctl: falta o comando\ndisplayctl: Tente 'displayctl --help'."},
        {{"frobnicate"}, 2, "", "displayctl: comando desconhecido 'frobnicate'"},
        {{"convert", f}, 2, "", "displayctl: faltam argumentos: ENTRADA.png SAÍDA.bin|-"},
        {{"convert", f, "a", "b"}, 2, "", "displayctl: argumentos a mais: b"},
        {{"convert", "--preview"}, 2, "", "displayctl: falta o valor depois de '--preview'"},
        {{"send-image", "--frob", a, f}, 2, "", "displayctl: opção desconhecida 'frob'"},
        {{"send-image", "--settle-ms", "-5", a, f}, 2, "", "--settle-ms quer um número"},
        {{"send-text", "--timeout-ms", "0", a, "x", "y"}, 2, "", "--timeout-ms quer um número"},
        {{"send-text", "--retries=lots", a, "x", "y"}, 2, "", "--retries quer um número"},
        {{"list-ports", "extra"}, 2, "", "displayctl list-ports --help"},
    };
    for (const Case &c : cases) {
        std::string joined;
        for (const std::string &arg : c.args)
            joined += arg + " ";
        SCOPED_TRACE(joined);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.out.find(c.inStdout), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.inStderr), std::string::npos) << r.err;
        EXPECT_EQ(c.status == 0 ? r.err : r.out, "");
    }
}

TEST_F(Displayctl, PortsThatCanNeverOpenFailAtOnceWithTheSystemsReason)
{
    const std::string picture = writePicture(path("in.png"));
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

TEST_F(Displayctl, SendTextTraceShowsEachRequestAndAnswerWithItsCrc)
{
    PtyPair line;
    ModbusSlave device(line.deviceEnd());
    Outcome r = run({"send-text", "--trace", line.programEnd(), "AB", "C"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string textWrite = "01 06 32 65 00 01 56 AD";
    EXPECT_NE(r.err.find(" -> " + textWrite + "  escravo 1, escreve registrador 12901 = 1, CRC ok"),
              std::string::npos)
        << r.err;
    EXPECT_NE(
        r.err.find(" <- " + textWrite + "  escravo 1, confirma registrador 12901 = 1, CRC ok"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(" -> 01 10 3E 80 00 20 40 41 42 00 00"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" <- 01 10 3E 80 00 20 CD D1  escravo 1, confirma registradores 16000 a "
                         "16031 (32), CRC ok"),
              std::string::npos)
        << r.err;

    device.setMode(ModbusSlave::Mode::Garbled);
    r = run({"send-text", "--trace", "--retries", "0", line.programEnd(), "AB", "C"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(" <- 01 06 32 65 00 01 A9 52  escravo 1, confirma registrador 12901 = 1, "
                         "CRC errado (o certo seria 56 AD)"),
              std::string::npos)
        << r.err;

    device.setMode(ModbusSlave::Mode::Silent);
    r = run({"send-text", "--trace", "--timeout-ms", "100", "--retries", "2", line.programEnd(),
             "AB", "C"});
    EXPECT_EQ(r.status, 1);
    std::size_t sent = 0, unanswered = 0;
    for (std::size_t at = r.err.find(" -> " + textWrite); at != std::string::npos;
         at = r.err.find(" -> " + textWrite, at + 1))
        ++sent;
    for (std::size_t at = r.err.find(" !! sem resposta"); at != std::string::npos;
         at = r.err.find(" !! sem resposta", at + 1))
        ++unanswered;
    EXPECT_EQ(sent, 3u) << "the request and two repeats: " << r.err;
    EXPECT_EQ(unanswered, 3u) << r.err;
    EXPECT_NE(r.err.find("displayctl: " + line.programEnd() + ": Falha ao enviar o texto"),
              std::string::npos)
        << r.err;
}

TEST_F(Displayctl, ConvertToStandardOutputButNeverToATerminal)
{
    const std::string picture = writePicture(path("in.png"));
    const Outcome toFile = run({"convert", picture, "-"});
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    const GeneratedImage expected = generateTransferImage(picture);
    EXPECT_EQ(toFile.out, std::string(expected.bytes.begin(), expected.bytes.end()));

    PtyPair terminal;
    PtyCollector screen(terminal.deviceEnd());
    const Outcome toTerminal = run({"convert", picture, "-"}, terminal.programEnd());
    EXPECT_EQ(toTerminal.status, 2);
    EXPECT_NE(toTerminal.err.find("displayctl: não escrevo a imagem binária num terminal"),
              std::string::npos)
        << toTerminal.err;
    EXPECT_TRUE(screen.waitFor(1, 200).empty()) << "bytes reached the terminal";
}

TEST_F(Displayctl, ListPortsFollowsTheWindowsRule)
{
    const Outcome r = run({"list-ports"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string expected;
    for (const std::string &port : serial_ports())
        expected += port + "\n";
    EXPECT_EQ(r.out, expected);
    const Outcome detailed = run({"list-ports", "-l"});
    EXPECT_EQ(detailed.status, 0) << detailed.err;
    std::istringstream lines(detailed.out);
    std::string first;
    std::getline(lines, first);
    EXPECT_EQ(first.substr(0, first.find("  ")), r.out.substr(0, r.out.find('\n')));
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

} // namespace
