/*
 * Runs displayctl prepare as a child process on pictures made for the purpose and checks its exit
 * status, its message on stderr and the picture it writes. Status 0 goes with a finished output, 1
 * with an input or output that cannot be used, 2 with a wrong command line. The fixture's prepare
 * adds the subcommand and returns an Outcome; two tables, one of bad inputs and one of wrong
 * arguments, feed the parameterised tests. Inputs and outputs share m_dir, so listing it shows
 * what a run left behind.
 */
#include "image_generator.h"
#include "png_fixture.h"
#include "temp_dir.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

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
        process.start(QStringLiteral(DISPLAYCTL_PATH),
                      QStringList{QStringLiteral("prepare")} + args);
        process.waitForFinished(60000);
        // A crash is reported as -1, which is none of the statuses the tests expect.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardError())};
    }

    // ASSERT needs a function that returns void, and on failure it leaves only this helper, not
    // the test. The file is closed when out goes out of scope, so the bytes are there before the
    // program starts.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // Red grows to the right and green downwards, while blue wraps with x * y, which gives both
    // smooth slopes and fine texture. Each call writes the same photo.jpg.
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
    // At four bytes a pixel this picture would take 3.6 GB, so it has to be refused for its size
    // before it is decoded.
    std::vector<std::uint8_t> png = png_fixture::headerOnly(30000, 30000);
    // Appends one PNG chunk: length, type, data, CRC, both numbers high byte first. The length
    // counts the data alone, so it is taken before the type is put in front; the CRC covers type
    // and data. For the IDAT chunk below the length is 9 and the CRC runs over 13 bytes.
    const auto chunk = [&png](const char *type, std::vector<std::uint8_t> data) {
        const std::uint32_t length = std::uint32_t(data.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(std::uint8_t(length >> shift));
        data.insert(data.begin(), type, type + 4);
        std::uint32_t crc = 0xffffffffu; // ISO/IEC 15948, annex D
        for (std::uint8_t byte : data) {
            crc ^= byte;
            // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied only for a set bit, without a branch.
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
    // At four bytes a pixel the frame needs 1.56 MB and the canvas 800 MB. The reported size gives
    // no reason to refuse the picture, so the table expects the message for a failed decoding, not
    // one that names a size in pixels.
    return {'G',  'I', 'F',  '8',  '9',  'a',  0x20, 0x4e, 0x10, 0x27,
            0x80, 0,   0,                                           // screen, 2 colours
            0,    0,   0,    0xff, 0xff, 0xff,                      // colour table
            ',',  0,   0,    0,    0,    39,   0,    0x10, 0x27, 0, // the frame
            2,    2,   0x44, 0x01, 0,                               // its pixels
            ';'};
}

// The last argument turns the case names into test names, so they must be unique and made of
// letters, digits and underscores.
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
                             "não pôde ser decodificada"},
                    BadInput{"ZeroSize",
                             [](const QString &p) { writeBytes(p, png_fixture::headerOnly(0, 0)); },
                             "não tem pixels"},
                    BadInput{"Truncated",
                             [](const QString &p) {
                                 std::vector<std::uint8_t> png = png_fixture::encode(
                                     64, 64, 8, png_fixture::Rgb,
                                     std::vector<std::uint8_t>(64 * 64 * 3, 90));
                                 // The half that is left still starts as a PNG, so the failure
                                 // expected is in decoding the pixels and not in recognising the
                                 // format.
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
    // The same generator makes the transfer image, so ok here means that the output can be
    // converted as it is.
    const GeneratedImage loaded = generateTransferImage(out.toStdString());
    EXPECT_TRUE(loaded.ok) << loaded.error;
}

TEST_F(PrepareCommand, ReplacesAnOldOutputWholeAndLeavesItAloneOnFailure)
{
    const QString out = file("out.png");
    write(out, QByteArray("the old file"));
    EXPECT_EQ(prepare({file("missing.jpg"), out}).status, 1);
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the old file"));
    old.close();

    // After this run the directory holds two files, photo.jpg and out.png, which is the count
    // checked at the end.
    EXPECT_EQ(prepare({photo(), out}).status, 0);
    EXPECT_EQ(QImage(out).size(), QSize(342, 134));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(out).path()).entryList(QDir::Files).size(), 2);
}

TEST_F(PrepareCommand, AnOutputThatCannotBeWrittenIsNamed)
{
    // The photo is good and the folder is missing, so the message has to start with the output's
    // path and not the input's.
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
        // The buffer writes into jpeg, so its scope ends before jpeg is changed.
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
    jpeg.insert(2, exif);
    const QString in = file("turned.jpg"), out = file("out.png");
    write(in, jpeg);

    ASSERT_EQ(prepare({in, out, QStringLiteral("--fit"), QStringLiteral("stretch")}).status, 0);
    const QImage result(out);
    // Column 171 is the middle one, and the seam between red and blue lies at row 67 of 134, well
    // away from rows 20 and 114. Without the turn the seam would run down the middle column and
    // both rows would show the same colour. The limits leave room for JPEG losses and dithering.
    EXPECT_GT(qRed(result.pixel(171, 20)), 200);
    EXPECT_LT(qBlue(result.pixel(171, 20)), 60);
    EXPECT_GT(qBlue(result.pixel(171, 114)), 200);
    EXPECT_LT(qRed(result.pixel(171, 114)), 60);
}

TEST_F(PrepareCommand, ContainOnAChosenBackground)
{
    const QString out = file("out.png");
    // A 600 x 600 photo fits as 134 x 134, which leaves bars of (342 - 134) / 2 = 104 columns on
    // each side; columns 5 and 336 lie in them. Without dithering the bars can be compared with
    // the exact background colour.
    ASSERT_EQ(prepare({photo(600, 600), out, QStringLiteral("--fit"), QStringLiteral("contain"),
                       QStringLiteral("--background"), QStringLiteral("2040ff"),
                       QStringLiteral("--no-dither")})
                  .status,
              0);
    const QImage result(out);
    EXPECT_EQ(result.pixel(5, 67), qRgb(0x20, 0x40, 0xff));
    EXPECT_EQ(result.pixel(336, 67), qRgb(0x20, 0x40, 0xff));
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
    // The copy stands in the test's directory without displayctl-prepare beside it. The fixture's
    // prepare cannot be used here, since it starts the program at DISPLAYCTL_PATH.
    const QString lone = file("displayctl");
    ASSERT_TRUE(QFile::copy(QStringLiteral(DISPLAYCTL_PATH), lone));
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
    const Outcome run = prepare(args);
    // Most cases name files a and b, which no test creates; status 2 rather than 1 shows that the
    // arguments are judged before the files are.
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().says))) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, PrepareUsage,
    testing::Values(
        UsageCase{"NoFiles", {}, "faltam argumentos"},
        UsageCase{"BadFit", {"a", "b", "--fit", "zoom"}, "--fit é auto, cover, contain ou stretch"},
        UsageCase{"FitWithoutValue", {"a", "b", "--fit"}, "falta o valor depois de '--fit'"},
        UsageCase{"BadBackground", {"a", "b", "--background", "red"}, "seis dígitos hexadecimais"},
        UsageCase{"UnknownOption", {"a", "b", "--fast"}, "opção desconhecida"}),
    [](const testing::TestParamInfo<UsageCase> &info) { return std::string(info.param.name); });

} // namespace
