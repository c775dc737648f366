// Untrusted pictures decoded in the confined child: the kinds of file that
// cost a reader far more than their size (the fuzz target's seeds, made by
// tools/make-fuzz-corpus.py) are refused with the right message or
// prepared, and a child that misbehaves is refused, never followed.
#include "fitted_source.h"
#include "prepare.h"
#include "refusal_words.h"
#include "sandbox.h"
#include "sandbox_test_support.h"
#include "source_reader.h"
#include "temp_dir.h"

#include <QBuffer>
#include <QImage>

#include <QFile>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
namespace {

struct HostileFile {
    const char *name;
    const char *refusal; // nullptr: prepared
};

class HostileFiles : public testing::TestWithParam<HostileFile> {};

TEST_P(HostileFiles, AreRefusedWithTheirReasonOrPrepared)
{
    const QString path = seed(GetParam().name);
    ASSERT_TRUE(QFile::exists(path)) << "run tools/make-fuzz-corpus.py";
    const PreparedPicture prepared = preparePicture(path, {});
    if (GetParam().refusal) {
        EXPECT_TRUE(refusalWords(prepared.error).startsWith(path + QStringLiteral(": ")))
            << refusalWords(prepared.error).toStdString();
        EXPECT_TRUE(refusalWords(prepared.error).contains(QString::fromUtf8(GetParam().refusal)))
            << refusalWords(prepared.error).toStdString();
    } else {
        EXPECT_TRUE(prepared.error.isEmpty()) << refusalWords(prepared.error).toStdString();
        EXPECT_EQ(prepared.fitted.width, 342);
        EXPECT_EQ(prepared.fitted.height, 134);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, HostileFiles,
    testing::Values(
        HostileFile{"scan-bomb.jpg", kOverBudget},
        HostileFile{"encoder-100-scans.jpg", kOverBudget},
        HostileFile{"encoder-12-scans.jpg", nullptr},
        HostileFile{"claims-81-megapixels.webp", kDoesNotFit},
        HostileFile{"claims-64-megapixels.gif", kDoesNotFit},
        HostileFile{"claims-100-megapixels.gif", kDoesNotFit},
        HostileFile{"canvas-larger-than-its-frame.gif", kDoesNotFit},
        HostileFile{"claims-81-megapixels.tif", kDoesNotFit},
        HostileFile{"deflate-beyond-its-bytes.tif", kDoesNotFit},
        HostileFile{"claims-81-megapixels.xbm", kDoesNotFit}, HostileFile{"cut.xbm", kIncomplete},
        HostileFile{"claims-81-megapixels.bmp", kDoesNotFit},
        HostileFile{"rle-cut-at-2000-bytes.bmp", kIncomplete}, HostileFile{"rle.bmp", nullptr},
        HostileFile{"huge-header.png", "lê-se no máximo 100 megapixels"},
        HostileFile{"cut.png", "não pôde ser decodificada"},
        HostileFile{"header-cut-short.png", "a imagem não tem pixels"},
        HostileFile{"sixteen-bit.png", nullptr}, HostileFile{"red-palette.png", nullptr},
        HostileFile{"small.png", nullptr}, HostileFile{"tall.ppm", nullptr}),
    [](const testing::TestParamInfo<HostileFile> &info) {
        std::string name;
        for (const char *c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Qt's PNG reader drops the palette when it decodes at a reduced scale, which
// made this picture grey; and its transparent half black, not the background.
TEST(RedPalette, ALargeOneBitPalettedPictureStaysRedOnTheBackground)
{
    PrepareOptions options;
    options.fit.mode = FitMode::Cover;
    const PreparedPicture solid = preparePicture(seed("red-palette.png"), options);
    ASSERT_TRUE(solid.error.isEmpty()) << refusalWords(solid.error).toStdString();
    for (std::size_t i = 0; i < solid.fitted.pixelCount(); ++i)
        ASSERT_EQ(at(solid.fitted, int(i % 342), int(i / 342)), (std::array<int, 3>{255, 0, 0}));

    options.fit.mode = FitMode::Contain;
    options.fit.gravity = Gravity::Center;
    options.fit.background = QColor(0, 255, 0);
    const PreparedPicture half = preparePicture(seed("red-palette-transparent.png"), options);
    ASSERT_TRUE(half.error.isEmpty()) << refusalWords(half.error).toStdString();
    EXPECT_EQ(at(half.fitted, 130, 67), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(at(half.fitted, 212, 67), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(at(half.fitted, 5, 67), (std::array<int, 3>{0, 255, 0})); // the border
}

// The test program's child misbehaves as PREPARE_TEST_CHILD says.
class MisbehavingChild : public testing::Test {
protected:
    FittedSource run(const char *what, DecodeBudget budget = {})
    {
        setenv("PREPARE_TEST_CHILD", what, 1);
        const FittedSource result =
            readAndFitIsolated(seed("small.png"), QSize(342, 134), coverOnBlack(), budget);
        unsetenv("PREPARE_TEST_CHILD");
        return result;
    }
    TempDir m_dir;
};

TEST_F(MisbehavingChild, CannotWriteConnectForkOrExecButReads)
{
    const std::string target = m_dir.file("written");
    setenv("PREPARE_TEST_TARGET", target.c_str(), 1);
    const FittedSource result = run("escape");
    unsetenv("PREPARE_TEST_TARGET");
    const std::string said = refusalWords(result.error).toStdString();
    EXPECT_TRUE(result.fitted.pixels.empty());
    EXPECT_NE(said.find("open=Permission denied"), std::string::npos) << said;
    EXPECT_NE(said.find("append=Permission denied"), std::string::npos) << said;
    EXPECT_NE(said.find("socket=Operation not permitted"), std::string::npos) << said;
    EXPECT_NE(said.find("unix=Operation not permitted"), std::string::npos) << said;
    EXPECT_NE(said.find("fork=Operation not permitted"), std::string::npos) << said;
    EXPECT_NE(said.find("exec=Operation not permitted"), std::string::npos) << said;
    EXPECT_NE(said.find("read=allowed"), std::string::npos) << said;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(target)));
}

TEST_F(MisbehavingChild, OutOfCpuTimeIsOverBudget)
{
    const FittedSource result = run("spin");
    EXPECT_TRUE(result.fitted.pixels.empty());
    EXPECT_TRUE(refusalWords(result.error).endsWith(QString::fromUtf8(kOverBudget)))
        << refusalWords(result.error).toStdString();
}

TEST_F(MisbehavingChild, PastTheWallClockIsStoppedAndOverBudget)
{
    DecodeBudget budget;
    budget.wallSeconds = 1;
    const FittedSource result = run("sleep", budget);
    EXPECT_TRUE(result.fitted.pixels.empty());
    EXPECT_TRUE(refusalWords(result.error).endsWith(QString::fromUtf8(kOverBudget)))
        << refusalWords(result.error).toStdString();
}

// Where the kernel has Landlock, the child reads what Qt needs to draw and
// nothing of the user's: not even a file beside the picture.
TEST_F(MisbehavingChild, ReadsNothingOfTheUsersWhereLandlockIs)
{
    if (!landlockAvailable())
        GTEST_SKIP() << "this kernel has no Landlock";
    const std::string users = m_dir.file("users.txt");
    QFile file(QString::fromStdString(users));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the user's");
    file.close();
    setenv("PREPARE_TEST_USERS_FILE", users.c_str(), 1);
    setenv("PREPARE_TEST_TARGET", m_dir.file("written").c_str(), 1);
    const FittedSource result = run("escape");
    unsetenv("PREPARE_TEST_USERS_FILE");
    unsetenv("PREPARE_TEST_TARGET");
    const std::string said = refusalWords(result.error).toStdString();
    EXPECT_NE(said.find("users=Permission denied"), std::string::npos) << said;
    EXPECT_NE(said.find("read=allowed"), std::string::npos) << said;
}

// RLIMIT_CPU counts the ticks a thread was running at, which a busy machine
// loses; the parent counts the child's CPU time, every thread of it, as the
// scheduler does, and stops it there.
TEST_F(MisbehavingChild, ThreadsThatOutrunEveryLimitOfTheirOwnAreStoppedByTheParent)
{
    DecodeBudget budget;
    budget.cpuSeconds = 1;
    const FittedSource result = run("spin-threads", budget);
    EXPECT_TRUE(result.fitted.pixels.empty());
    EXPECT_TRUE(refusalWords(result.error).endsWith(QString::fromUtf8(kOverBudget)))
        << refusalWords(result.error).toStdString();
}

TEST_F(MisbehavingChild, ACrashIsARefusalNamingTheFile)
{
    const FittedSource result = run("crash");
    EXPECT_TRUE(result.fitted.pixels.empty());
    EXPECT_TRUE(refusalWords(result.error)
                    .startsWith(seed("small.png") + QStringLiteral(": o leitor de "
                                                                   "imagens falhou")))
        << refusalWords(result.error).toStdString();
}

} // namespace

namespace {

QByteArray encoded(const char *format)
{
    QImage image(2400, 1800, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// Only a JPEG is decoded at a reduced scale (inside its DCT, exact), found by
// its content or by any name of its suffix; a PNG never is.
TEST(ScaledReading, OnlyForJpegWhateverTheSuffixSays)
{
    const QByteArray jpeg = encoded("jpg"), png = encoded("png");
    for (const char *hint : {"", "jpg", "jpeg"}) {
        const SourcePicture read = readSourceBytes(jpeg, hint, QSize(342, 134), FitMode::Cover);
        ASSERT_FALSE(read.image.isNull()) << hint;
        EXPECT_LT(read.image.width(), 2400) << hint;
    }
    for (const char *hint : {"", "png"}) {
        const SourcePicture read = readSourceBytes(png, hint, QSize(342, 134), FitMode::Cover);
        ASSERT_FALSE(read.image.isNull()) << hint;
        EXPECT_EQ(read.image.size(), QSize(2400, 1800)) << hint;
    }
}

// Whatever scale the decoder read the picture at, the result speaks of the
// picture's own pixels: its size, and the window kept, which a window
// showing the frame on the picture and taking it back as a crop relies on.
TEST(ScaledReading, TheWindowKeptIsInTheWholePicturesPixels)
{
    TempDir dir("sandbox");
    const QRectF crop(600, 300, 1200, 1200 * 134.0 / 342);
    for (const char *format : {"jpg", "png"}) {
        SCOPED_TRACE(format);
        const QString path = QString::fromStdString(dir.file(std::string("picture.") + format));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encoded(format));
        file.close();
        FitRequest whole;
        whole.mode = FitMode::Contain;
        FitRequest cover;
        cover.mode = FitMode::Cover;
        cover.crop = crop;
        for (const FittedSource &read :
             {fitSourceBytes(encoded(format), format, QSize(342, 134), whole),
              readAndFitIsolated(path, QSize(342, 134), whole)}) {
            ASSERT_TRUE(read.error.isEmpty()) << refusalWords(read.error).toStdString();
            EXPECT_EQ(read.sourceSize, QSizeF(2400, 1800));
            EXPECT_EQ(read.plan.window.toRect(), QRect(0, 0, 2400, 1800));
        }
        for (const FittedSource &read :
             {fitSourceBytes(encoded(format), format, QSize(342, 134), cover),
              readAndFitIsolated(path, QSize(342, 134), cover)}) {
            ASSERT_TRUE(read.error.isEmpty()) << refusalWords(read.error).toStdString();
            EXPECT_NEAR(read.plan.window.x(), crop.x(), 0.01);
            EXPECT_NEAR(read.plan.window.y(), crop.y(), 0.01);
            EXPECT_NEAR(read.plan.window.width(), crop.width(), 0.01);
            EXPECT_NEAR(read.plan.window.height(), crop.height(), 0.01);
        }
    }
}

// libjpeg skips stray bytes before a marker and says so; the picture is whole,
// so that is no reason to refuse it. A JPEG cut short still is refused.
TEST(DecoderComplaints, StrayBytesBeforeAMarkerAreNoReasonToRefuseButACutIs)
{
    const QByteArray jpeg = encoded("jpg");
    ASSERT_TRUE(jpeg.endsWith("\xFF\xD9"));
    QByteArray stray = jpeg;
    stray.insert(stray.size() - 2, "abc");
    const SourcePicture read = readSourceBytes(stray, "jpg", QSize(342, 134), FitMode::Cover);
    EXPECT_FALSE(read.image.isNull()) << refusalWords(read.error).toStdString();
    const SourcePicture cut =
        readSourceBytes(jpeg.left(jpeg.size() / 2), "jpg", QSize(342, 134), FitMode::Cover);
    EXPECT_TRUE(cut.image.isNull());
}

} // namespace
