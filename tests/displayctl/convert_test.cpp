// displayctl convert: the transfer image and its preview, the refusals, and
// every output through the one writer (files, links, fifos, standard output).
#include "displayctl_fixture.h"

#include "emulator_process.h"
#include "image_generator.h"
#include "picture_file.h"
#include "protocol.h"
#include "pty_pair.h"
#include "serial_ports.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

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

// What the device would do to a picture or a line that the file or the
// argument doesn't show is said, even with -q; the exit status stays unless
// --strict makes the warning an error, before anything is written or sent.
TEST_F(Displayctl, WarnsWhenTheDeviceWouldNotShowWhatItWasGiven)
{
    const std::string photo = writePicture(path("photo.png"));
    const std::string clash = writePicture(path("clash.png"), 342, 134, [](int x, int) {
        return x < 100 ? qRgb(255, 0, 0)
                       : qRgb(170, 0, 255); // one key: 9 * 255 = 3 * 255 + 9 * 170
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
        {"many colours",
         {"convert", photo, path("a.bin")},
         0,
         "cores que o dispositivo distingue; ele mostra até 256",
         true},
        {"shared keys",
         {"convert", clash, path("b.bin")},
         0,
         "2 cores dividem a chave de cor",
         true},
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

} // namespace
