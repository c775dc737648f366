#include "child_process.h"
#include "emulator_process.h"
#include "image_generator.h"
#include "modbus_slave.h"
#include "picture_file.h"
#include "protocol.h"
#include "pty_pair.h"
#include "render.h"
#include "serial_ports.h"
#include "start_command.h"
#include "temp_dir.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <thread>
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
        {{"send-image", "/dev/ttyDoesNotExist", path("missing.png")},
         1,
         "missing.png: " + std::string(std::strerror(ENOENT))},
        // A file that can't be read is told in the system's words by every command.
        {{"convert", path("missing.png"), path("x.bin")},
         1,
         "missing.png: " + std::string(std::strerror(ENOENT))},
        {{"convert", path(""), path("x.bin")}, 1, ": " + std::string(std::strerror(EISDIR))},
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
// held, no partial file is left, and the command fails. Every output of
// every command goes through the one writer.
TEST_F(Displayctl, ConvertOntoAFullDiskLeavesTheOldFilesWhole)
{
    const std::string picture = writePicture(path("in.png"));
    const std::string previous = "the previous contents\n";
    std::filesystem::create_directory(path("out"));
    for (const char *name : {"out/a.bin", "out/a.png", "out/p.png"})
        std::ofstream(path(name), std::ios::binary) << previous;
    // Files may grow to 2 blocks of 512 bytes at most: no output fits, as
    // on a full disk. The signal for it is ignored so that the write fails
    // instead of ending the process.
    const std::string fullDisk = "trap '' XFSZ; ulimit -f 2";
    struct Case {
        std::vector<std::string> args;
        const char *inStderr;
        std::string setUp = {};
    };
    const Case cases[] = {
        {{"convert", picture, path("out/a.bin")}, "out/a.bin: "},
        {{"convert", picture, path("out/new.bin")}, "out/new.bin: "},
        // The transfer image to a device, which has no size limit, so that
        // the preview is what fails.
        {{"convert", picture, "-", "--preview", path("out/p.png")},
         "out/p.png: ",
         "; exec >/dev/null"},
        {{"prepare", picture, path("out/a.png")}, "out/a.png: "},
        {{"prepare", picture, path("out/new.png")}, "out/new.png: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        const Outcome r = run(c.args, {}, fullDisk + c.setUp);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.inStderr + std::string(std::strerror(EFBIG))), std::string::npos)
            << r.err;
    }
    for (const char *name : {"out/a.bin", "out/a.png", "out/p.png"})
        EXPECT_EQ(read(path(name)), previous) << name;
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(path("out")))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.bin", "a.png", "p.png"}));

    // With room again the same command replaces the file whole.
    EXPECT_EQ(run({"convert", picture, path("out/a.bin")}).status, 0);
    EXPECT_EQ(read(path("out/a.bin")).size(), protocol::kTransferImageBytes);
}

// /dev/full is written through like any device, and its "disk full" is the
// command's failure, told with the system's reason.
TEST_F(Displayctl, AFullDeviceFailsEveryOutputWithTheSystemsReason)
{
    const std::string picture = writePicture(path("in.png"));
    const std::string full = std::strerror(ENOSPC);
    const std::vector<std::string> cases[] = {
        {"convert", picture, "/dev/full"},
        {"prepare", picture, "/dev/full"},
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(args[0]);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("displayctl: /dev/full: " + full), std::string::npos) << r.err;
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
}

// An output that would overwrite an input, or another output, or whose
// name says another format, is refused before anything is read or written:
// exit 2, both names told, every file as it was.
TEST_F(Displayctl, OutputsThatWouldLieAreRefusedBeforeAnythingIsWritten)
{
    const std::string picture = writePicture(path("in.png"));
    const std::string original = read(picture);
    std::filesystem::create_symlink("in.png", path("link-to-in.bin"));
    std::filesystem::create_hard_link(picture, path("hard-link-to-in.png"));
    std::filesystem::create_symlink("new.bin", path("dangling-to-new.png"));
    std::ofstream(path("old.bin")) << "old";
    std::filesystem::create_symlink("old.bin", path("link-to-old.png"));
    struct Case {
        std::vector<std::string> args;
        std::string setUp; // shell commands before displayctl runs
        std::vector<std::string> inStderr;
    };
    const Case cases[] = {
        {{"convert", picture, path("link-to-in.bin")}, "", {"link-to-in.bin: ", "entrada"}},
        {{"convert", picture, path("x.bin"), "--preview", picture}, "", {"in.png: ", "entrada"}},
        {{"convert", picture, path("old.bin"), "--preview", path("link-to-old.png")},
         "",
         {"link-to-old.png: ", "outra saída, " + path("old.bin")}},
        {{"convert", picture, path("new.bin"), "--preview", path("dangling-to-new.png")},
         "",
         {"dangling-to-new.png: ", "outra saída, " + path("new.bin")}},
        {{"convert", picture, "-", "--preview", "-"}, "", {"saída padrão: pedida para duas"}},
        {{"convert", picture, path("x.png")}, "", {"x.png: o nome diz PNG", "use .bin"}},
        {{"convert", picture, path("x.bin"), "--preview", path("p.gif")},
         "",
         {"p.gif: a prévia é PNG"}},
        {{"convert", picture, path("x.bin"), "--preview", path("p")}, "", {"p: a prévia é PNG"}},
        {{"prepare", picture, picture}, "", {"in.png: é o mesmo arquivo que a entrada"}},
        {{"prepare", picture, path("hard-link-to-in.png")},
         "",
         {"hard-link-to-in.png: ", "entrada"}},
        // The shell appends stdout to the input itself.
        {{"prepare", picture, "-"},
         "exec >>'" + picture + "'",
         {"saída padrão: é o mesmo arquivo que a entrada " + picture}},
        {{"prepare", picture, path("x.jpg")}, "", {"x.jpg: o nome diz JPEG", "use .png"}},
        {{"prepare", picture, path("x.WEBP")}, "", {"x.WEBP: o nome diz WebP"}},
        {{"prepare", picture, path("x.bin")}, "", {"x.bin: o nome diz a imagem de transferência"}},
    };
    for (const Case &c : cases) {
        std::string joined;
        for (const std::string &arg : c.args)
            joined += arg + " ";
        SCOPED_TRACE(joined);
        const Outcome r = run(c.args, {}, c.setUp);
        EXPECT_EQ(r.status, 2);
        for (const std::string &text : c.inStderr)
            EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
        EXPECT_EQ(read(picture), original);
        EXPECT_EQ(read(path("old.bin")), "old");
        for (const char *name : {"x.bin", "x.png", "x.jpg", "new.bin", "p.gif", "p"})
            EXPECT_FALSE(std::filesystem::exists(path(name))) << name;
    }
    // A name that says nothing of its format is taken as it is.
    EXPECT_EQ(run({"prepare", picture, path("prepared")}).status, 0);
    EXPECT_EQ(run({"convert", picture, path("transfer")}).status, 0);
}

// A link is followed to its file, which gets the output, the same way for
// every command; a FIFO is written into, not replaced.
TEST_F(Displayctl, OutputsAreWrittenThroughLinksAndFifos)
{
    const std::string picture = writePicture(path("in.png"));
    std::filesystem::create_directory(path("real"));
    for (const char *name : {"t.bin", "p.png", "q.png"}) {
        std::ofstream(path(std::string("real/") + name)) << "old";
        std::filesystem::create_symlink(std::string("real/") + name, path(name));
    }
    ASSERT_EQ(run({"convert", picture, path("t.bin"), "--preview", path("p.png")}).status, 0);
    ASSERT_EQ(run({"prepare", picture, path("q.png")}).status, 0);
    const GeneratedImage expected = generateTransferImage(picture);
    EXPECT_EQ(read(path("real/t.bin")), std::string(expected.bytes.begin(), expected.bytes.end()));
    EXPECT_EQ(QImage(QString::fromStdString(path("real/p.png"))).size(), QSize(342, 134));
    EXPECT_EQ(QImage(QString::fromStdString(path("real/q.png"))).size(), QSize(342, 134));
    for (const char *name : {"t.bin", "p.png", "q.png"})
        EXPECT_TRUE(std::filesystem::is_symlink(path(name))) << name;

    const std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string arrived;
    std::thread reader([&] { arrived = read(fifo); });
    const Outcome r = run({"convert", picture, fifo});
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(arrived, std::string(expected.bytes.begin(), expected.bytes.end()));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// "-" is stdout wherever an output is named, and never a terminal.
TEST_F(Displayctl, DashIsStandardOutputForEveryOutput)
{
    const std::string picture = writePicture(path("in.png"));
    const Outcome prepared = run({"prepare", picture, "-"});
    EXPECT_EQ(prepared.status, 0) << prepared.err;
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(prepared.out)).size(), QSize(342, 134));
    EXPECT_NE(prepared.err.find("displayctl: saída padrão: "), std::string::npos) << prepared.err;
    EXPECT_FALSE(std::filesystem::exists(path("-")));

    const Outcome preview = run({"convert", picture, path("t.bin"), "--preview", "-"});
    EXPECT_EQ(preview.status, 0) << preview.err;
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(preview.out)).size(), QSize(342, 134));

    PtyPair terminal;
    PtyCollector screen(terminal.deviceEnd());
    const Outcome toTerminal = run({"prepare", picture, "-"}, terminal.programEnd());
    EXPECT_EQ(toTerminal.status, 2);
    EXPECT_NE(toTerminal.err.find("não escrevo a imagem PNG num terminal"), std::string::npos)
        << toTerminal.err;
    EXPECT_TRUE(screen.waitFor(1, 200).empty()) << "bytes reached the terminal";
}

// Whatever was to go to stdout and didn't arrive fails the command with
// the system's reason, whichever command wrote it.
TEST_F(Displayctl, StandardOutputThatFailsFailsTheCommand)
{
    const std::string picture = writePicture(path("in.png"));
    const std::string full = "exec >/dev/full", closed = "exec >&-";
    struct Case {
        std::vector<std::string> args;
        std::string setUp;
        int error;
    };
    std::vector<Case> cases = {
        {{"--version"}, full, ENOSPC},
        {{"--help"}, full, ENOSPC},
        {{"convert", "--help"}, full, ENOSPC},
        {{"prepare", "--version"}, full, ENOSPC},
        {{"convert", picture, "-"}, full, ENOSPC},
        {{"prepare", picture, "-"}, full, ENOSPC},
        {{"--help"}, closed, EBADF},
        {{"convert", picture, "-"}, closed, EBADF},
        {{"prepare", picture, "-"}, closed, EBADF},
    };
    // list-ports writes only when there is a port to list.
    if (!serial_ports().empty())
        cases.push_back({{"list-ports"}, full, ENOSPC});
    for (const Case &c : cases) {
        std::string joined;
        for (const std::string &arg : c.args)
            joined += arg + " ";
        SCOPED_TRACE(joined + "with " + c.setUp);
        const Outcome r = run(c.args, {}, c.setUp);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("displayctl: saída padrão: " + std::string(std::strerror(c.error))),
                  std::string::npos)
            << r.err;
        // Told once, not by each layer that saw it.
        EXPECT_EQ(r.err.find("saída padrão"), r.err.rfind("saída padrão")) << r.err;
    }
    // A closed stdout that nothing needed is no failure.
    EXPECT_EQ(run({"convert", picture, path("t.bin")}, {}, closed).status, 0);
}

// A file name that is not UTF-8 reaches the system byte for byte, as an
// input and as an output, in every command; a message names it as given.
TEST_F(Displayctl, NamesThatAreNotUtf8WorkByteForByte)
{
    const std::string input = writePicture(path("in.png"));
    const std::string odd = path("\xff\xfe photo.png");
    std::filesystem::copy_file(input, odd);
    EXPECT_EQ(run({"convert", odd, path("t\xff.bin"), "--preview", path("p\xfd.png")}).status, 0);
    EXPECT_EQ(run({"prepare", odd, path("q\xfc.png")}).status, 0);
    const GeneratedImage expected = generateTransferImage(input);
    EXPECT_EQ(read(path("t\xff.bin")), std::string(expected.bytes.begin(), expected.bytes.end()));
    EXPECT_GT(read(path("p\xfd.png")).size(), 0u);
    EXPECT_GT(read(path("q\xfc.png")).size(), 0u);
    for (const auto &entry : std::filesystem::directory_iterator(path("")))
        EXPECT_EQ(entry.path().filename().string().find("\xef\xbf\xbd"), std::string::npos)
            << "a name with U+FFFD: " << entry.path();

    PtyPair line;
    PtyCollector device(line.deviceEnd());
    const std::string transfer = path("t\xff.bin");
    EXPECT_EQ(run({"send-image", line.programEnd(), transfer}).status, 0);
    EXPECT_EQ(device.waitFor(protocol::kTransferImageBytes + 8).size(),
              protocol::kTransferImageBytes + 8);

    for (const auto &[command, output] : {std::pair{"convert", "x.bin"}, {"prepare", "x.png"}}) {
        const Outcome missing = run({command, path("gone\xf0.png"), path(output)});
        EXPECT_EQ(missing.status, 1) << command;
        EXPECT_NE(missing.err.find("displayctl: " + path("gone\xf0.png") + ": "), std::string::npos)
            << command << ": " << missing.err;
    }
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
        // Named as typed, dashes and all.
        {{"send-image", "--frob", a, f}, 2, "", "displayctl: opção desconhecida '--frob'\n"},
        {{"send-image", "-z", a, f}, 2, "", "displayctl: opção desconhecida '-z'\n"},
        {{"send-image", "--frob=1", a, f}, 2, "", "displayctl: opção desconhecida '--frob'\n"},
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
    // Few colours: the device shows it as it is, so no warning comes first.
    const std::string picture = writePicture(path("in.png"), 342, 134,
                                             [](int x, int) { return qRgb(x % 4 * 60, 0, 0); });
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

// What the device would do to a picture or a line that the file or the
// argument doesn't show is said, even with -q; the exit status stays unless
// --strict makes the warning an error, before anything is written or sent.
TEST_F(Displayctl, WarnsWhenTheDeviceWouldNotShowWhatItWasGiven)
{
    const std::string photo = writePicture(path("photo.png"));
    const std::string clash = writePicture(path("clash.png"), 342, 134, [](int x, int) {
        return x < 100 ? qRgb(255, 0, 0) : qRgb(170, 0, 255); // one key: 9 * 255 = 3 * 255 + 9 * 170
    });
    const std::string flat = writePicture(path("flat.png"), 342, 134, [](int x, int) {
        return x < 100 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
    });
    struct Case {
        const char *name;
        std::vector<std::string> args;
        int status;
        const char *inStderr; // empty: no warning at all
        bool written;
    };
    const Case cases[] = {
        {"many colours", {"convert", photo, path("a.bin")}, 0, "cores que o dispositivo distingue; ele mostra até 256", true},
        {"shared keys", {"convert", clash, path("b.bin")}, 0, "2 cores dividem a chave de cor", true},
        {"as it is", {"convert", flat, path("c.bin")}, 0, "", true},
        {"strict", {"convert", "--strict", photo, path("d.bin")}, 1, "erro (--strict): ", false},
        {"strict, nothing to say", {"convert", "--strict", flat, path("e.bin")}, 0, "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (*c.inStderr == 0) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.inStderr), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("Use 'displayctl prepare'"), std::string::npos) << r.err;
        }
        EXPECT_EQ(std::filesystem::exists(c.args.back()), c.written);
    }

    EmulatorProcess emulator(DISPLAY_EMULATOR_PATH);
    const std::string port = emulator.waitForPort(20s);
    ASSERT_FALSE(port.empty()) << emulator.log();
    const Outcome quiet = run({"send-image", "-q", port, photo});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_NE(quiet.err.find("aviso: " + photo), std::string::npos) << quiet.err;
    const Outcome strict = run({"send-image", "--strict", port, clash});
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.err.find("erro (--strict): " + clash), std::string::npos) << strict.err;

    const std::string long1 = "Linha com bem mais de 32 caracteres: ção";
    const Outcome cut = run({"send-text", "-q", port, long1, "curta"});
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_NE(cut.err.find("aviso: a linha 1 tem 40 caracteres; o dispositivo recebe os 32 "
                           "primeiros, e \"res: ção\" fica de fora."),
              std::string::npos)
        << cut.err;
    EXPECT_EQ(cut.err.find("linha 2"), std::string::npos) << cut.err;
    EXPECT_TRUE(emulator.waitForLog("text \"Linha com bem mais de 32 caracte\" \"curta\"", 5s))
        << emulator.log();
    const Outcome refused = run({"send-text", "--strict", port, "curta", long1});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("erro (--strict): a linha 2 tem 40"), std::string::npos)
        << refused.err;
    // Nothing was sent: the device logged one picture and one text only.
    EXPECT_EQ(emulator.log().find("text \"curta\""), std::string::npos) << emulator.log();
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

// A device that answers later than the 0.3 s timeout answers the repeat of
// each request too, and that answer comes while the next request waits: it is
// set aside, so the send succeeds whenever each write is confirmed within its
// 2 x 0.3 s. An answer 600 ms late can only come as that time ends: the 12901
// write is not confirmed, the block never goes out, and the device shows no text.
TEST_F(Displayctl, SendTextToALateDeviceSucceedsWhenEachWriteIsConfirmedInTime)
{
    struct Case {
        const char *lateMs;
        int status;
        const char *inStderr; // empty: nothing at all
    };
    const Case cases[] = {
        {"250", 0, ""},
        {"310", 0, ""},
        {"450", 0, ""},
        {"600", 1, "registrador 12901: o dispositivo não respondeu ("},
    };
    // All four at once, each on an emulator and a line of its own, to keep the time down.
    std::vector<std::unique_ptr<EmulatorProcess>> emulators;
    std::vector<pid_t> senders;
    for (const Case &c : cases) {
        emulators.push_back(std::make_unique<EmulatorProcess>(
            DISPLAY_EMULATOR_PATH, std::vector<std::string>{"--reply-late-ms", c.lateMs}));
        const std::string port = emulators.back()->waitForPort(20s);
        ASSERT_FALSE(port.empty()) << emulators.back()->log();
        const std::string name = std::string("late-") + c.lateMs;
        senders.push_back(startProcess({DISPLAYCTL_PATH, "send-text", port, "Olá", "Linha 2"},
                                       {path(name + ".out")}, {path(name + ".err")}));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(std::string("--reply-late-ms ") + c.lateMs);
        ASSERT_GE(senders[i], 0);
        EXPECT_EQ(waitForExit(senders[i]), c.status);
        const std::string name = std::string("late-") + c.lateMs;
        const std::string err = read(path(name + ".err"));
        if (*c.inStderr == 0) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(c.inStderr), std::string::npos) << err;
        }
        EXPECT_EQ(read(path(name + ".out")), "");
        // Confirmed means shown: the device showed the text before it answered.
        if (c.status == 0) {
            EXPECT_NE(emulators[i]->log().find("text \"Olá\" \"Linha 2\""), std::string::npos)
                << emulators[i]->log();
        } else {
            EXPECT_EQ(emulators[i]->log().find("text \""), std::string::npos)
                << emulators[i]->log();
        }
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
