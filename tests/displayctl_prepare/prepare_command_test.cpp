/*
 * Runs the built displayctl program with its prepare command as a child process and judges it by
 * what a user sees: the exit status, the text on standard error and the output PNG. Each test gets
 * a fresh temporary directory, writes its inputs there, runs the command and reads the results
 * back. Status 0 means a picture was written, 1 that an input, an output or the helper program
 * failed, and 2 that the arguments were wrong. The parameterised suites share that flow and take
 * their cases from tables.
 */
#include "image_generator.h"
#include "png_fixture.h"
#include "temp_dir.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A status of -1 marks a child that did not exit normally, which no test can mistake for the
// expected 0, 1 or 2.
struct Outcome {
    int status = -1;
    QString err;
};

class PrepareCommand : public testing::Test {
protected:
    QString file(const char *name) const { return QString::fromStdString(m_dir.file(name)); }

    static Outcome prepare(const QStringList &args)
    {
        QProcess process;
        // The arguments go to the child as a list, with no shell between, so paths and values such
        // as '#fff' need no quoting.
        process.start(QStringLiteral(DISPLAYCTL_PATH),
                      QStringList{QStringLiteral("prepare")} + args);
        process.waitForFinished(60000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardError())};
    }

    // An ASSERT needs a void function and leaves only this helper, so a failed open marks the test
    // as failed but lets the caller carry on. The file is closed when out goes out of scope,
    // before a child process reads it.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // Red grows to the right, green grows downwards and blue follows x * y, which makes a picture
    // rich in colours. The name is always photo.jpg, so a second call in one test overwrites the
    // first file.
    QString photo(int width = 800, int height = 600) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x * y) & 0xff));
        const QString path = file("photo.jpg");
        EXPECT_TRUE(image.save(path, "jpg", 90));
        return path;
    }

    TempDir m_dir;
};

// Each bad input: a clear message naming the file, exit 1, and no OUT.
struct BadInput {
    const char *name;
    void (*make)(const QString &path); // writes the input at path
    const char *says;
};

class PrepareBadInput : public PrepareCommand, public testing::WithParamInterface<BadInput> {};

TEST_P(PrepareBadInput, IsRefusedWithItsNameAndNothingIsWritten)
{
    const QString in = file("input"), out = file("out.png");
    GetParam().make(in);
    const Outcome run = prepare({in, out});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("displayctl: ") + in)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().says))) << run.err.toStdString();
    // In the Directory case the loop below sees no names, because the filter takes files only;
    // Hidden is there to catch a temporary file with a leading dot.
    EXPECT_FALSE(QFile::exists(out));
    // Nor a temporary file: only the input, when it is a file, is there.
    for (const QString &name : QDir(QFileInfo(out).path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_EQ(name, QStringLiteral("input"));
}

void writeBytes(const QString &path, const std::vector<std::uint8_t> &bytes)
{
    png_fixture::writeFile(path.toStdString(), bytes);
}

// The header of a 30000 x 30000 PNG, then an IDAT chunk with a few bytes and
// IEND: a whole file of 60-odd bytes that the decoder would take at its word.
std::vector<std::uint8_t> hugePng()
{
    std::vector<std::uint8_t> png = png_fixture::headerOnly(30000, 30000);
    const auto chunk = [&png](const char *type, std::vector<std::uint8_t> data) {
        // Taken before the type is put in front, because a PNG length counts the data alone: IDAT
        // here gives 9 and IEND gives 0, while the CRC below covers type and data together.
        const std::uint32_t length = std::uint32_t(data.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(std::uint8_t(length >> shift));
        data.insert(data.begin(), type, type + 4);
        std::uint32_t crc = 0xffffffffu; // ISO/IEC 15948, annex D
        for (std::uint8_t byte : data) {
            crc ^= byte;
            // The masked term is the whole polynomial when the low bit is set and zero otherwise,
            // so no branch is needed.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xffffffffu;
        png.insert(png.end(), data.begin(), data.end());
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(std::uint8_t(crc >> shift));
    };
    chunk("IDAT", {0x78, 0x9c, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    chunk("IEND", {});
    return png;
}

// A GIF of 35 bytes: a 20000 x 10000 canvas (800 MB decoded) under one frame
// of 39 x 10000, which is the size Qt's reader reports before decoding.
std::vector<std::uint8_t> gifWithAHugeCanvas()
{
    // GIF numbers are stored low byte first: 0x20, 0x4e is 0x4e20, or 20000, and 0x10, 0x27 is
    // 10000. The frame has only 390,000 pixels, so a size check has to look at the canvas, and the
    // table expects the message to quote it.
    return {'G',  'I', 'F',  '8',  '9',  'a',  0x20, 0x4e, 0x10, 0x27,
            0x80, 0,   0,                                           // screen, 2 colours
            0,    0,   0,    0xff, 0xff, 0xff,                      // colour table
            ',',  0,   0,    0,    0,    39,   0,    0x10, 0x27, 0, // the frame
            2,    2,   0x44, 0x01, 0,                               // its pixels
            ';'};
}

INSTANTIATE_TEST_SUITE_P(
    Table, PrepareBadInput,
    testing::Values(BadInput{"Missing", [](const QString &) {}, "arquivo não encontrado"},
                    BadInput{"Directory", [](const QString &p) { QDir().mkdir(p); }, "é uma pasta"},
                    BadInput{"Empty", [](const QString &p) { writeBytes(p, {}); }, "arquivo vazio"},
                    BadInput{"Text",
                             [](const QString &p) {
                                 writeBytes(p, {'h', 'e', 'l', 'l', 'o', '\n'});
                             },
                             "não é uma imagem num formato legível"},
                    BadInput{"HugeHeader", [](const QString &p) { writeBytes(p, hugePng()); },
                             "30000 x 30000 pixels"},
                    BadInput{"CanvasBeyondItsHeader",
                             [](const QString &p) { writeBytes(p, gifWithAHugeCanvas()); },
                             "20000 x 10000 pixels"},
                    BadInput{"ZeroSize",
                             [](const QString &p) { writeBytes(p, png_fixture::headerOnly(0, 0)); },
                             "não tem pixels"},
                    BadInput{"Truncated",
                             [](const QString &p) {
                                 // A flat 64 x 64 RGB picture, encoded and then cut in half. The
                                 // expected message is about decoding, not about an unknown format
                                 // as in the Text case.
                                 std::vector<std::uint8_t> png = png_fixture::encode(
                                     64, 64, 8, png_fixture::Rgb,
                                     std::vector<std::uint8_t>(64 * 64 * 3, 90));
                                 png.resize(png.size() / 2);
                                 writeBytes(p, png);
                             },
                             "não pôde ser decodificada"}),
    [](const testing::TestParamInfo<BadInput> &info) { return std::string(info.param.name); });

TEST_F(PrepareCommand, WritesAPictureTheWindowLoadsAndSaysHowClose)
{
    const QString out = file("out.png");
    const Outcome run = prepare({photo(), out});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("displayctl: ") + out + QStringLiteral(": ")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("cores")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("por pixel")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("com desfoque")));
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1);
    const GeneratedImage loaded = generateTransferImage(out.toStdString());
    EXPECT_TRUE(loaded.ok) << int(loaded.refusal);
}

TEST_F(PrepareCommand, ReplacesAnOldOutputWholeAndLeavesItAloneOnFailure)
{
    const QString out = file("out.png");
    write(out, QByteArray("the old file"));
    // The failing run comes first, while out still holds known bytes, so truncating or replacing
    // it too early would show.
    EXPECT_EQ(prepare({file("missing.jpg"), out}).status, 1);
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the old file"));
    old.close();

    EXPECT_EQ(prepare({photo(), out}).status, 0);
    EXPECT_EQ(QImage(out).size(), QSize(342, 134));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(out).path()).entryList(QDir::Files).size(), 2);
}

TEST_F(PrepareCommand, AnOutputThatCannotBeWrittenIsNamed)
{
    // The folder does not exist and the photo is good, so the output path is what fails, and it
    // has to be named rather than the input.
    const QString out = file("no-such-folder/out.png");
    const Outcome run = prepare({photo(), out});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("displayctl: ") + out)) << run.err.toStdString();
}

TEST_F(PrepareCommand, HonoursTheExifOrientation)
{
    // 200 x 100 stored, red on the left half, blue on the right; the EXIF
    // orientation 6 says "turn a quarter clockwise", so upright it is 100 x
    // 200 with red on top. Stretched to the frame, red stays on top.
    QImage stored(200, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            stored.setPixel(x, y, x < 100 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(stored.save(&buffer, "jpg", 95));
    }
    // An APP1 Exif segment right after the start of image: a big-endian TIFF
    // header and one IFD entry, Orientation (0x0112), SHORT, 1, value 6.
    const QByteArray exif = QByteArray::fromHex("ffe10022"
                                                "457869660000"
                                                "4d4d002a00000008"
                                                "0001"
                                                "011200030000000100060000"
                                                "00000000");
    // Offset 2 is just past the two-byte start marker. The segment length 0x0022 is 34: 2 for
    // itself, 6 for the Exif tag, 8 for the TIFF header, 2 for the entry count, 12 for the entry
    // and 4 for the next-directory offset.
    jpeg.insert(2, exif);
    const QString in = file("turned.jpg"), out = file("out.png");
    write(in, jpeg);

    ASSERT_EQ(prepare({in, out, QStringLiteral("--fit"), QStringLiteral("stretch")}).status, 0);
    const QImage result(out);
    // The frame is 342 x 134, so the colours meet at row 67 and both samples lie 47 rows from it.
    // Without the turn, the edge would run down column 171 and the two samples would come out
    // alike, failing one pair. The limits of 200 and 60 leave room for JPEG loss and dithering.
    EXPECT_GT(qRed(result.pixel(171, 20)), 200);
    EXPECT_LT(qBlue(result.pixel(171, 20)), 60);
    EXPECT_GT(qBlue(result.pixel(171, 114)), 200);
    EXPECT_LT(qRed(result.pixel(171, 114)), 60);
}

TEST_F(PrepareCommand, ContainOnAChosenBackground)
{
    // Bare, or with the '#' that colour pickers and style sheets write.
    for (const char *colour : {"2040ff", "#2040FF"}) {
        SCOPED_TRACE(colour);
        const QString out = file("out.png");
        const Outcome run = prepare({photo(600, 600), out, QStringLiteral("--fit"),
                                     QStringLiteral("contain"), QStringLiteral("--background"),
                                     QString::fromLatin1(colour), QStringLiteral("--no-dither")});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QImage result(out);
        // The square photo shrinks to 134 x 134, leaving (342 - 134) / 2 = 104 columns of
        // background on each side; columns 5 and 336 are both 5 in from an edge. Turning dithering
        // off allows an exact comparison.
        EXPECT_EQ(result.pixel(5, 67), qRgb(0x20, 0x40, 0xff));
        EXPECT_EQ(result.pixel(336, 67), qRgb(0x20, 0x40, 0xff));
        // Otherwise the second pass could read the picture left by the first.
        QFile::remove(out);
    }
}

struct UsageCase {
    const char *name;
    std::vector<const char *> args;
    const char *says;
};

// prepare runs as a program of its own; a displayctl without it says so
// rather than failing in silence or in the system's words alone.
TEST_F(PrepareCommand, WithoutItsHelperProgramSaysWhatIsMissing)
{
    // A copy in the temporary directory has no displayctl-prepare next to it, which is what the
    // message is about. The test starts this copy itself because prepare() runs the program at
    // DISPLAYCTL_PATH.
    const QString lone = file("displayctl");
    ASSERT_TRUE(QFile::copy(QStringLiteral(DISPLAYCTL_PATH), lone));
    // Its catalogue beside it, as the build has it, so that it speaks Portuguese.
    ASSERT_TRUE(QFile::link(
        QFileInfo(QStringLiteral(DISPLAYCTL_PATH)).dir().filePath(QStringLiteral("locale")),
        file("locale")));
    const QString out = file("out.png");
    QProcess process;
    process.start(lone, {QStringLiteral("prepare"), photo(), out});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(
        err.startsWith(QStringLiteral("displayctl: prepare: o programa displayctl-prepare")))
        << err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

class PrepareUsage : public PrepareCommand, public testing::WithParamInterface<UsageCase> {};

TEST_P(PrepareUsage, IsAUsageError)
{
    QStringList args;
    for (const char *a : GetParam().args)
        args.append(QString::fromUtf8(a));
    // The tests create neither a nor b, yet the status must be 2 and not 1: the options have to be
    // checked before the input is opened, or these cases would turn into missing-file errors.
    const Outcome run = prepare(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().says))) << run.err.toStdString();
}

// Rejected values are quoted as typed, hash included. One leading '#' is accepted before six
// digits, so '##ffffff' fails on its second hash and '#fff' for having three digits. The crop
// cases separate a missing number, a size that is not positive and a negative corner, each with
// its own text.
INSTANTIATE_TEST_SUITE_P(
    Table, PrepareUsage,
    testing::Values(
        UsageCase{"NoFiles", {}, "faltam argumentos"},
        UsageCase{"BadFit", {"a", "b", "--fit", "zoom"}, "--fit é auto, cover, contain ou stretch"},
        UsageCase{"FitWithoutValue", {"a", "b", "--fit"}, "falta o valor depois de '--fit'"},
        UsageCase{"BadBackground", {"a", "b", "--background", "red"}, "seis dígitos hexadecimais"},
        UsageCase{"BackgroundTwoHashes", {"a", "b", "--background", "##ffffff"}, "não '##ffffff'"},
        UsageCase{"BackgroundShortWithHash", {"a", "b", "--background", "#fff"}, "não '#fff'"},
        UsageCase{"BadGravity",
                  {"a", "b", "--gravity", "up"},
                  "--gravity é center, north, south, east, west, northeast, northwest, southeast "
                  "ou southwest, não 'up'"},
        UsageCase{"BadResample", {"a", "b", "--resample", "cubic"}, "srgb, linear ou mitchell"},
        UsageCase{"CropNotFourNumbers", {"a", "b", "--crop", "1,2,3"}, "X,Y,L,A"},
        UsageCase{"CropZeroSize", {"a", "b", "--crop", "0,0,0,10"}, "positivas"},
        UsageCase{"CropNegativeSize", {"a", "b", "--crop", "0,0,10,-5"}, "positivas"},
        UsageCase{"CropNegativeCorner", {"a", "b", "--crop", "-1,0,10,10"}, "de 0 em diante"},
        UsageCase{"UnknownOption", {"a", "b", "--fast"}, "opção desconhecida '--fast'"}),
    [](const testing::TestParamInfo<UsageCase> &info) { return std::string(info.param.name); });

TEST_F(PrepareCommand, ACropOutsideThePictureIsAUsageErrorAndNothingIsWritten)
{
    const QString out = file("out.png");
    // 700 + 200 = 900 passes the right edge at 800. Unlike the table above, this error depends on
    // the picture's size, so it can only be found once the input has been looked at, but the
    // status is still 2.
    const Outcome run =
        prepare({photo(800, 600), out, QStringLiteral("--crop"), QStringLiteral("700,0,200,100")});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("sai da imagem, que tem 800 x 600 pixels")))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

struct FitSummary {
    const char *name;
    QSize size;
    std::vector<const char *> args;
    const char *says;
};

class PrepareFitSummary : public PrepareCommand, public testing::WithParamInterface<FitSummary> {};

TEST_P(PrepareFitSummary, SaysWhichFitAndWhatWasCut)
{
    QStringList args{photo(GetParam().size.width(), GetParam().size.height()), file("out.png")};
    for (const char *a : GetParam().args)
        args.append(QString::fromUtf8(a));
    const Outcome run = prepare(args);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().says))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("à média simples da janela")))
        << run.err.toStdString();
}

// The frame is 342 / 134, about 2.55 to 1. Covering it with 1280 x 720 keeps about 501 of 720
// rows, so 30 % goes; 800 x 600 keeps about 313 of 600 and loses 48 %; 300 x 600 keeps about 118
// of 600 and loses 80 %. The crop of 684 x 268 is exactly twice the frame, so cover cuts nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, PrepareFitSummary,
    testing::Values(
        // 16:9 loses 30 % of its height, which auto accepts; 4:3 would lose 48 %.
        FitSummary{"WideByDefault", {1280, 720}, {}, "out.png: cover: 30 % da altura cortada;"},
        FitSummary{"FourByThreeByDefault", {800, 600}, {}, "out.png: contain: nada cortado;"},
        FitSummary{
            "FourByThreeCovered", {800, 600}, {"--fit", "cover"}, "cover: 48 % da altura cortada"},
        FitSummary{"TallCovered",
                   {300, 600},
                   {"--fit", "cover", "--gravity", "north"},
                   "cover: 80 % da altura cortada"},
        FitSummary{"Stretched",
                   {300, 600},
                   {"--fit", "stretch"},
                   "stretch: nada cortado, proporções alteradas"},
        FitSummary{"Cropped",
                   {800, 600},
                   {"--crop", "0,0,684,268", "--resample", "mitchell"},
                   "cover: nada cortado"}),
    [](const testing::TestParamInfo<FitSummary> &info) { return std::string(info.param.name); });

TEST_F(PrepareCommand, AnSvgLogoIsDrawnWholeAtTheFrameSize)
{
    // A square logo: contain, so the 134 x 134 square sits in the middle,
    // its left half red and its right half blue, with sharp edges.
    const QString in = file("logo.svg"), out = file("out.png");
    write(in, "<svg xmlns='http://www.w3.org/2000/svg' width='800' height='800'>"
              "<rect width='400' height='800' fill='#d02010'/>"
              "<rect x='400' width='400' height='800' fill='#1020d0'/></svg>");
    // No --fit is given: covering the frame would cut about 61 % of a square, so the automatic
    // choice has to be contain.
    const Outcome run =
        prepare({in, out, QStringLiteral("--background"), QStringLiteral("ffffff")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("contain: nada cortado"))) << run.err.toStdString();
    const QImage result(out);
    // The square spans columns 104 to 237, with the colour change at 104 + 67 = 171. The pairs 103
    // and 104, 170 and 171, 237 and 238 each straddle an edge, so a shift of one pixel or a
    // blurred edge fails. Rows 0 and 133 show that the square touches top and bottom.
    EXPECT_EQ(result.pixel(103, 67), qRgb(255, 255, 255));
    EXPECT_EQ(result.pixel(104, 67), qRgb(0xd0, 0x20, 0x10));
    EXPECT_EQ(result.pixel(170, 0), qRgb(0xd0, 0x20, 0x10));
    EXPECT_EQ(result.pixel(171, 133), qRgb(0x10, 0x20, 0xd0));
    EXPECT_EQ(result.pixel(237, 67), qRgb(0x10, 0x20, 0xd0));
    EXPECT_EQ(result.pixel(238, 67), qRgb(255, 255, 255));
}

TEST_F(PrepareCommand, AnSvgNeverOpensTheFilesItPointsAt)
{
    // A FIFO that nobody writes: opening it for reading would block the
    // command until the test's time runs out.
    const QString fifo = file("picture.png");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString in = file("pointing.svg"), out = file("out.png");
    // One reference is an absolute path in xlink:href and the other a relative name in href; both
    // lead to the same FIFO, so following either spelling would block.
    write(in, QByteArray("<svg xmlns='http://www.w3.org/2000/svg' "
                         "xmlns:xlink='http://www.w3.org/1999/xlink' width='100' height='100'>"
                         "<image xlink:href='") +
                  fifo.toUtf8() +
                  QByteArray("' width='100' height='100'/>"
                             "<image href='picture.png' width='100' height='100'/>"
                             "<rect width='100' height='50' fill='#00a000'/></svg>"));
    QProcess process;
    process.start(QStringLiteral(DISPLAYCTL_PATH), {QStringLiteral("prepare"), in, out});
    const bool finished = process.waitForFinished(20000);
    // A blocked child is killed here, and the assertion below then reports the timeout as an
    // opened FIFO.
    if (!finished)
        process.kill();
    ASSERT_TRUE(finished) << "prepare opened the FIFO the SVG points at";
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // The drawing is scaled to 134 x 134, so the green half covers rows 0 to 66 and this sample
    // lies inside it: the linked pictures are skipped and the rest is still drawn.
    EXPECT_EQ(QImage(out).pixel(171, 20), qRgb(0, 0xa0, 0));
}

struct BadSvg {
    const char *name;
    std::string svg;
    const char *says;
};

class PrepareBadSvg : public PrepareCommand, public testing::WithParamInterface<BadSvg> {};

TEST_P(PrepareBadSvg, IsRefusedQuicklyWithItsName)
{
    const QString in = file("bad.svg"), out = file("out.png");
    write(in, QByteArray::fromStdString(GetParam().svg));
    const Outcome run = prepare({in, out});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("displayctl: ") + in)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().says))) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

// Level i holds ten references to level i - 1, so l1 stands for 10 rectangles, l2 for 100 and l9
// for 1,000,000,000, from a document with only 91 <use> elements.
std::string usesThatMultiply()
{
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' "
                    "xmlns:xlink='http://www.w3.org/1999/xlink' width='10' height='10'>"
                    "<defs><rect id='l0' width='1' height='1'/>";
    for (int i = 1; i <= 9; ++i) {
        s += "<g id='l" + std::to_string(i) + "'>";
        for (int c = 0; c < 10; ++c)
            s += "<use xlink:href='#l" + std::to_string(i - 1) + "'/>";
        s += "</g>";
    }
    return s + "</defs><use xlink:href='#l9'/></svg>";
}

// In BillionLaughs, a is 10 characters, b is 100 and c is 800, so the refusal cannot depend on a
// huge expansion. NotSvg is well-formed XML with another root element, and gets the same text as
// the plain text file among the bad inputs.
INSTANTIATE_TEST_SUITE_P(
    Table, PrepareBadSvg,
    testing::Values(
        BadSvg{
            "BillionLaughs",
            "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'>"
            "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'><!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;'>]>"
            "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'><text>&c;</text></svg>",
            "entidades"},
        BadSvg{"UsesThatMultiply", usesThatMultiply(), "<use> que se multiplicam"},
        BadSvg{"Malformed", "<svg xmlns='http://www.w3.org/2000/svg' width='9'><rect</svg>",
               "não é XML válido"},
        BadSvg{"NotSvg", "<?xml version='1.0'?><note>hello</note>",
               "não é uma imagem num formato legível"}),
    [](const testing::TestParamInfo<BadSvg> &info) { return std::string(info.param.name); });

} // namespace
